#!/usr/bin/env bash
# Builds and runs each binding's tests against the library built in the
# build folder given (default: build, beside bindings/), as a host of each
# language loads it:
# .NET under Mono by the name its .dll.config maps (libtokenfile.so.1, on
# LD_LIBRARY_PATH), Node through TOKENFILE_LIBRARY.
set -euo pipefail
build=$(cd "${1:-$(dirname "$0")/../build}" && pwd)
cd "$(dirname "$0")"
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

# The README's .NET and Node examples, as they stand there, on a file whose
# name is not ASCII.
echo "== the README's examples"
examples=$out/examples
rm -rf "$examples"
mkdir -p "$examples"
printf '3 2.5 rest of the line\n' > "$examples/grüße.txt"
readme_block() { # the fenced block of language $1 whose first line is "// $2:..."
    awk -v fence="\`\`\`$1" -v first="// $2:" '
        $0 == fence { inside = 1; lines = ""; next }
        inside && $0 == "```" { if (index(lines, first) == 1) { printf "%s", lines; exit } inside = 0; next }
        inside { lines = lines $0 "\n" }' ../README.md
}
readme_block csharp example.cs > "$examples/example.cs"
readme_block js example.js > "$examples/example.js"
cp "$out/dotnet/TokenFile.dll" "$out/dotnet/TokenFile.dll.config" "$examples/"
(cd "$examples" && mcs -nologo -warnaserror example.cs -r:TokenFile.dll \
    && LD_LIBRARY_PATH=$library_dir mono example.exe > dotnet.out)
# require('tokenfile') finds the package as an installed one.
mkdir -p "$examples/node_modules"
ln -s "$PWD/node" "$examples/node_modules/tokenfile"
(cd "$examples" && TOKENFILE_LIBRARY=$library_dir/libtokenfile.so.1 node example.js > node.out)
for host in dotnet node; do
    if [ "$(cat "$examples/$host.out")" != "3 2.5 rest of the line" ]; then
        echo "the README's $host example printed: $(cat "$examples/$host.out")"
        exit 1
    fi
done
echo "2 passed, 0 failed"
