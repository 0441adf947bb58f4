#!/usr/bin/env python3
"""Writes the C++ source that carries the module's resources, from resources.txt."""
import re
import sys


def transform(text, encoding, newlines, suffix):
    if text.endswith("\n"):
        text = text[:-1]  # the file's last line break is not part of the resource
    if "\r" in text:
        raise ValueError("resource sources use plain line breaks")
    text = text.replace("\n", "\r\n" if newlines == "crlf" else "")
    text = text.replace("{crlf}", "\r\n")
    text = re.sub(r"\{nbsp:(\d+)\}", lambda m: "\u00a0" * int(m.group(1)), text)
    if encoding == "ansi":
        data = text.encode("ascii")
    elif encoding == "utf16":
        data = b"\xff\xfe" + text.encode("utf-16-le")
    else:
        raise ValueError("unknown encoding " + encoding)
    if suffix == "nul":
        data += b"\x00\x00" if encoding == "utf16" else b"\x00"
    elif suffix == "nul3":
        data += b"\x00\x00\x00"
    elif suffix != "none":
        raise ValueError("unknown suffix " + suffix)
    return data


def bitmap(data, newlines, suffix):
    """A bitmap resource is the file without its 14-byte file header, as Windows keeps it."""
    if newlines != "none" or suffix != "none":
        raise ValueError("a bitmap takes NEWLINES none and SUFFIX none")
    if len(data) < 54 or data[:2] != b"BM":
        raise ValueError("not a bitmap file")
    return data[14:]


def main(manifest, source_dir, output):
    entries = []
    with open(manifest, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            fields = line.split()
            if len(fields) != 7:
                sys.exit(f"{manifest}:{number}: expected TYPE ID LANGUAGE FILE ENCODING NEWLINES SUFFIX")
            rtype, rid, lang, name, encoding, newlines, suffix = fields
            try:
                if encoding == "bmp":
                    with open(f"{source_dir}/{name}", "rb") as src:
                        data = bitmap(src.read(), newlines, suffix)
                else:
                    with open(f"{source_dir}/{name}", encoding="utf-8") as src:
                        data = transform(src.read(), encoding, newlines, suffix)
            except ValueError as e:
                sys.exit(f"{name}: {e}")
            entries.append((rtype, int(rid), int(lang), name, data))

    out = ["// Generated from resources/resources.txt by resources/embed_resources.py: do not edit.",
           '#include "resources/builtin_resources.h"', "", "#include <cstdint>", "#include <iterator>",
           "", '#include "platform/win/resources.h"', "", "namespace {", ""]
    for i, (rtype, rid, lang, name, data) in enumerate(entries):
        out.append(f"// {name}")
        out.append(f"const std::uint8_t kData{i}[] = {{")
        for at in range(0, len(data), 24):
            out.append("    " + ", ".join(str(b) for b in data[at:at + 24]) + ",")
        out.append("};")
        out.append("")
    out.append("}  // namespace")
    out.append("")
    out.append("namespace tv {")
    out.append("")
    out.append("void registerBuiltInResources() {")
    for i, (rtype, rid, lang, name, data) in enumerate(entries):
        kind = rtype if rtype.isdigit() else f'u"{rtype}"'
        out.append(f"    win::registerResource({kind}, {rid}, {lang}, {{std::begin(kData{i}), std::end(kData{i})}});")
    out.append("}")
    out.append("")
    rtype, rid, lang = entries[0][0], entries[0][1], entries[0][2]
    kind = rtype if rtype.isdigit() else f'u"{rtype}"'
    out.append("void ensureBuiltInResources() {")
    out.append(f"    if (!win::findResource({kind}, {rid}, {lang})) registerBuiltInResources();")
    out.append("}")
    out.append("")
    out.append("namespace {")
    out.append("// Registers the resources when the module is loaded.")
    out.append("const struct Registrar {")
    out.append("    Registrar() { registerBuiltInResources(); }")
    out.append("} registrar;")
    out.append("}  // namespace")
    out.append("")
    out.append("}  // namespace tv")
    text = "\n".join(out) + "\n"
    try:
        with open(output, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(output, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: embed_resources.py MANIFEST SOURCE_DIR OUTPUT.cpp")
    main(*sys.argv[1:])
