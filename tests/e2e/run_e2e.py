#!/usr/bin/env python3
"""Runs one end-to-end script through tallyvane-host and checks what it did.

    run_e2e.py --host PATH/tallyvane-host DIR/NAME.tvs

Beside NAME.tvs (see README.md):
  NAME.expected      the exact standard output (required)
  NAME.status        the exit status (default 0)
  NAME.stderr        lines that must each appear somewhere in standard error
  NAME.args          more command-line arguments, one a line, put before the script;
                     @DIR@ is the working folder, @SCRIPT@ places the script (else it
                     comes last), @NOSCRIPT@ leaves it out
  NAME.stdin         standard input for the host (else it is closed)
  NAME.registry      lines that must each appear in the user folder's registry.reg after
                     the run, however it ended
  NAME.saved*.json   a workbook the script saves under the same file name (`save
                     NAME.saved.json`), compared as JSON
The script runs from a fresh working folder holding a copy of this folder (without the
expected files), which is also the current folder, with a fresh --user-dir.
With TV_E2E_UPDATE=1 the .expected (and .status) files are written from the run.
"""
import argparse
import difflib
import json
import os
import shutil
import subprocess
import sys
import tempfile


def read(path, default=None):
    if not os.path.exists(path):
        return default
    with open(path, encoding="utf-8") as f:
        return f.read()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--host", required=True)
    ap.add_argument("script")
    opts = ap.parse_args()

    host = os.path.abspath(opts.host)
    script = os.path.abspath(opts.script)
    folder = os.path.dirname(script)
    name = os.path.basename(script)[: -len(".tvs")]
    base = os.path.join(folder, name)
    update = os.environ.get("TV_E2E_UPDATE") == "1"

    with tempfile.TemporaryDirectory(prefix="tv-e2e-") as tmp:
        user = os.path.join(tmp, "user")
        work = os.path.join(tmp, "work")
        # Fixtures come along; what the run must produce does not, so that it cannot pass by accident.
        shutil.copytree(folder, work, ignore=lambda d, names: [
            n for n in names if n.endswith(".expected") or (".saved" in n and n.endswith(".json"))])
        copied = os.path.join(work, os.path.basename(script))
        extra = [line.strip().replace("@DIR@", work) for line in (read(base + ".args", "") or "").splitlines()]
        extra = [a for a in extra if a and not a.startswith("#")]
        if "@NOSCRIPT@" in extra:
            extra = [a for a in extra if a != "@NOSCRIPT@"]
        elif "@SCRIPT@" in extra:
            extra = [copied if a == "@SCRIPT@" else a for a in extra]
        else:
            extra.append(copied)
        cmd = [host, "--user-dir", user] + extra
        try:
            stdin = read(base + ".stdin")
            run = subprocess.run(cmd, cwd=work, input=stdin.encode("utf-8") if stdin is not None else None,
                                 stdin=subprocess.DEVNULL if stdin is None else None,
                                 capture_output=True, timeout=120)
        except subprocess.TimeoutExpired:
            print(f"{name}: the host did not end within 120 s")
            return 1
        out = run.stdout.decode("utf-8", errors="replace")
        err = run.stderr.decode("utf-8", errors="replace")
        failures = []

        if update:
            with open(base + ".expected", "w", encoding="utf-8") as f:
                f.write(out)
            if run.returncode != 0:
                with open(base + ".status", "w", encoding="utf-8") as f:
                    f.write(f"{run.returncode}\n")
            elif os.path.exists(base + ".status"):
                os.remove(base + ".status")

        expected = read(base + ".expected")
        if expected is None:
            failures.append(f"{name}.expected is missing")
        elif out != expected:
            diff = difflib.unified_diff(expected.splitlines(True), out.splitlines(True),
                                        f"{name}.expected", "stdout")
            failures.append("the transcript differs:\n" + "".join(diff))

        status = int((read(base + ".status", "0") or "0").strip() or 0)
        if run.returncode != status:
            failures.append(f"exit status {run.returncode}, expected {status}")

        for line in (read(base + ".stderr", "") or "").splitlines():
            if line.strip() and line.strip() not in err:
                failures.append(f"standard error lacks: {line.strip()}")

        kept = read(base + ".registry")
        if kept is not None:
            reg = os.path.join(user, "registry.reg")
            text = ""
            if os.path.exists(reg):
                with open(reg, "rb") as f:
                    raw = f.read()
                text = raw.decode("utf-16" if raw[:2] in (b"\xff\xfe", b"\xfe\xff") else "utf-8", errors="replace")
            # Key and value names are the registry's: without case.
            lines = {l.strip().lower() for l in text.splitlines()}
            for line in kept.splitlines():
                if line.strip() and line.strip().lower() not in lines:
                    failures.append(f"the user's registry.reg lacks: {line.strip()}")

        for entry in sorted(os.listdir(folder)):
            if entry.startswith(name + ".saved") and entry.endswith(".json"):
                produced = os.path.join(work, entry)
                if not os.path.exists(produced):
                    failures.append(f"the script saved no {entry}")
                    continue
                with open(os.path.join(folder, entry), encoding="utf-8") as f:
                    want = json.load(f)
                with open(produced, encoding="utf-8") as f:
                    got = json.load(f)
                if want != got:
                    failures.append(f"{entry} differs:\n  expected {json.dumps(want, sort_keys=True)}\n"
                                    f"  saved    {json.dumps(got, sort_keys=True)}")

        if failures:
            print("command: " + " ".join(cmd))
            for f in failures:
                print(f)
            if err:
                print("standard error:\n" + err)
            return 1
        return 0


if __name__ == "__main__":
    sys.exit(main())
