#!/usr/bin/env bash
# Debian packages the build needs; installs what is missing (as root) or says how.
PKGS=(build-essential cmake ninja-build pkg-config googletest libgtest-dev libgmock-dev libbenchmark-dev
      libcurl4-openssl-dev libpugixml-dev libicu-dev python3
      clang libclang-rt-14-dev  # clang builds the fuzz targets; libclang-rt has libFuzzer and the sanitizers
      clang-tidy                # tools/complexity.sh: the cognitive complexity of every function
      hyperfine time            # bench/ratios.sh times whole processes and peak memory with them
      nlohmann-json3-dev)       # the screenshot tool's page files
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" || exit 1
  else
    echo "Missing packages. Install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi
