#!/usr/bin/env bash
# Compiles every unit of a configured and built tree with clang, syntax only
# (-fsyntax-only: parsing, templates and every warning, no code), from its
# compile commands, so that what only clang refuses fails here too.
#   scripts/clang-syntax.sh <build folder> [jobs]
# The build folder must have been built once: generated sources and the
# include roots of the layers are in it. The units of a target that include
# the business classes' header share one precompiled form of it (in
# <build folder>/clang-syntax). Prints the time it took.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/clang-syntax.sh <build folder> [jobs]}
jobs=${2:-2}
[ -f "$build/compile_commands.json" ] || { echo "no compile commands in $build" >&2; exit 2; }

start=$(date +%s)
python3 - "$build/compile_commands.json" "$jobs" "$build/clang-syntax" <<'EOF'
import json
import os
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

commands, jobs, scratch = sys.argv[1], int(sys.argv[2]), os.path.abspath(sys.argv[3])
os.makedirs(scratch, exist_ok=True)
with open(commands) as f:
    entries = json.load(f)

# The business classes' header is most of what a business unit parses: the
# units of one target that include it share one precompiled form of it.
SHARED = "business/BusinessClasses.h"


# Options of GCC's that clang does not know (not warnings, so
# -Wno-unknown-warning-option does not cover them): left out here.
GCC_ONLY = {"-fno-gnu-unique"}


def flags_of(entry):
    words = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    compiler = "clang++" if words[0].endswith("++") else "clang"
    flags, skip = [], False
    for word in words[1:]:
        if skip:
            skip = False
        elif word == "-o":
            skip = True
        elif word in GCC_ONLY:
            pass
        elif word != "-c" and word != entry["file"]:
            flags.append(word)
    # Warning options of the other compiler are no error here.
    return compiler, flags + ["-Wno-unknown-warning-option"]


def includes_shared(entry):
    try:
        with open(os.path.join(entry["directory"], entry["file"]), errors="replace") as source:
            return '#include "' + SHARED + '"' in source.read()
    except OSError:
        return False


def run(command, directory):
    done = subprocess.run(command, cwd=directory, capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


groups = {}
for entry in entries:
    compiler, flags = flags_of(entry)
    if compiler == "clang++" and includes_shared(entry):
        groups.setdefault((entry["directory"], tuple(flags)), []).append(entry)


def precompile(item):
    index, ((directory, flags), members) = item
    if len(members) < 4:
        return None
    header = os.path.join(scratch, f"shared{index}.h")
    with open(header, "w") as f:
        f.write('#include "' + SHARED + '"\n')
    pch = header + ".pch"
    code, _ = run(["clang++", *flags, "-x", "c++-header", header, "-o", pch], directory)
    return (directory, flags, pch) if code == 0 else None


pchs = {}
with ThreadPoolExecutor(jobs) as pool:
    for made in pool.map(precompile, enumerate(groups.items())):
        if made:
            pchs[(made[0], made[1])] = made[2]


def check(entry):
    compiler, flags = flags_of(entry)
    pch = pchs.get((entry["directory"], tuple(flags))) if compiler == "clang++" else None
    extra = ["-include-pch", pch] if pch and includes_shared(entry) else []
    return run([compiler, *flags, *extra, "-fsyntax-only", entry["file"]], entry["directory"])


failed = 0
with ThreadPoolExecutor(jobs) as pool:
    for code, output in pool.map(check, entries):
        if output:
            sys.stderr.write(output)
        failed += code != 0
print(f"clang syntax check: {len(entries)} units, {failed} failed, {len(pchs)} shared headers precompiled")
sys.exit(1 if failed else 0)
EOF
echo "clang syntax check took $(( $(date +%s) - start )) s"
