#!/usr/bin/env bash
# Builds and runs each binding's tests against the library built in the
# build folder given (default: build), as a host of each language loads it:
# .NET under Mono by the name its .dll.config maps (libtokenfile.so.1, on
# LD_LIBRARY_PATH), Node through TOKENFILE_LIBRARY.
set -euo pipefail
cd "$(dirname "$0")"
build=$(cd "${1:-../build}" && pwd)
library_dir=$build/src
out=$build/bindings
mkdir -p "$out/dotnet"

echo "== .NET (Mono $(mono --version | head -1 | sed 's/.*version \([^ ]*\).*/\1/'))"
mcs -nologo -warnaserror -target:library -out:"$out/dotnet/TokenFile.dll" dotnet/TokenFile.cs
cp dotnet/TokenFile.dll.config "$out/dotnet/"
mcs -nologo -warnaserror -out:"$out/dotnet/TokenFileTests.exe" -r:"$out/dotnet/TokenFile.dll" dotnet/tests/TokenFileTests.cs
LD_LIBRARY_PATH=$library_dir mono "$out/dotnet/TokenFileTests.exe"

echo "== Node $(node --version)"
# koffi from the registry, at the versions of the committed lockfile; its
# package carries the prebuilt module, so no install script is needed.
(cd node && npm ci --no-audit --no-fund --ignore-scripts)
(cd node && TOKENFILE_LIBRARY=$library_dir/libtokenfile.so.1 node --test test/)
