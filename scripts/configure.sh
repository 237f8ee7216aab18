#!/usr/bin/env bash
# configure.sh PRESET: configures the build tree of a CMake preset (default,
# sanitize, ...). A tree configured before with another generator (the
# project built with Unix Makefiles until it moved to Ninja) cannot be
# reconfigured in place: its cache is removed first, and the tree is built
# anew.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
preset=$1
# The preset's build tree, as CMakePresets.json names it.
tree=$(python3 -c '
import json, sys
root, name = sys.argv[1:3]
with open(root + "/CMakePresets.json") as f:
    presets = {p["name"]: p for p in json.load(f)["configurePresets"]}
print(presets[name]["binaryDir"].replace("${sourceDir}", root))
' "$root" "$preset")
generator=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$tree/CMakeCache.txt" 2>/dev/null || true)
if [ -n "$generator" ] && [ "$generator" != Ninja ]; then
  echo "$tree was configured for $generator: building it anew with Ninja" >&2
  rm -rf "$tree/CMakeCache.txt" "$tree/CMakeFiles"
fi
cd "$root"
cmake --preset "$preset" >/dev/null
