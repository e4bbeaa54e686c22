#!/usr/bin/env bash
# Compiles units of a configured and built tree with clang, syntax only
# (-fsyntax-only: parsing, templates and every warning, no code), from its
# compile commands, so that what only clang refuses fails here too.
#   scripts/clang-syntax.sh <build folder> [jobs]
# Which units: every unit that the change touches (its source or a header it
# includes changed since the change's base, by the include lists of the last
# build; a unit of a batch by the list of its batch (cmake/Kalmor.cmake,
# kalmor_unity), and each unit of a batch is read alone; every generated unit
# when the model or a generator changed), and a fixed sample of the others
# (every tenth unit in path order, which also reads the options a changed
# build file gives; KALMOR_CLANG_SAMPLE=<n> takes every n-th). The change's base: KALMOR_CHANGE_BASE if set, else where HEAD
# left main (origin/main or main), else HEAD's first parent; uncommitted
# changes count as well. Every unit when KALMOR_CLANG_ALL=1, or when there is
# no base or no include lists.
# A unit is read without the build's precompiled header, so that a unit that
# includes too little fails here. The build folder must have been built once:
# generated sources and the include roots of the layers are in it. The units
# of a target that include the business classes' header share one
# precompiled form of it (in <build folder>/clang-syntax). Prints the time it
# took.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/clang-syntax.sh <build folder> [jobs]}
jobs=${2:-2}
[ -f "$build/compile_commands.json" ] || { echo "no compile commands in $build" >&2; exit 2; }

# The change: the files it touches, one a line, or "all".
changed=$(mktemp /tmp/kalmor-clang-changed.XXXXXX)
trap 'rm -f "$changed"' EXIT
base=${KALMOR_CHANGE_BASE:-}
if [ "${KALMOR_CLANG_ALL:-0}" = 1 ] || ! git rev-parse --verify -q HEAD >/dev/null 2>&1; then
  echo all > "$changed"
else
  if [ -z "$base" ]; then
    for main in origin/main main; do
      if git rev-parse --verify -q "$main" >/dev/null; then
        fork=$(git merge-base HEAD "$main" 2>/dev/null || true)
        if [ -n "$fork" ] && [ "$fork" != "$(git rev-parse HEAD)" ]; then
          base=$fork
          break
        fi
      fi
    done
  fi
  [ -z "$base" ] && base=$(git rev-parse --verify -q 'HEAD^' || true)
  if [ -z "$base" ] || ! git rev-parse --verify -q "$base^{commit}" >/dev/null; then
    echo all > "$changed"
  else
    { git diff --name-only "$base" HEAD; git diff --name-only HEAD; git ls-files --others --exclude-standard; } \
      | sort -u > "$changed"
  fi
fi

start=$(date +%s)
python3 - "$build" "$jobs" "$build/clang-syntax" "$changed" "${KALMOR_CLANG_SAMPLE:-10}" "$base" <<'EOF'
import json
import os
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

build, jobs, scratch = os.path.abspath(sys.argv[1]), int(sys.argv[2]), os.path.abspath(sys.argv[3])
changed_list, sample, base = sys.argv[4], max(1, int(sys.argv[5])), sys.argv[6]
root = os.getcwd()
os.makedirs(scratch, exist_ok=True)
with open(os.path.join(build, "compile_commands.json")) as f:
    # The build's precompiled headers are no units of their own.
    compiled = [entry for entry in json.load(f) if not entry["file"].endswith("cmake_pch.hxx.cxx")]

# A batch of units (kalmor_unity in cmake/Kalmor.cmake) is read as the units
# it includes, each with the batch's options, so that a unit that includes
# too little fails here even when a unit before it in the batch includes it.
BATCH = "/* A batch of units of "


def units_of(entry):
    path = os.path.join(entry["directory"], entry["file"])
    if "/unity/" not in path:
        return [entry]
    with open(path, errors="replace") as batch:
        lines = batch.read().splitlines()
    if not lines or not lines[0].startswith(BATCH):
        return [entry]
    folder = os.path.dirname(path)
    members = [line[len('#include "'):-1] for line in lines[1:] if line.startswith('#include "')]
    return [dict(entry, file=os.path.normpath(os.path.join(folder, member)), batch=entry["file"])
            for member in members]


entries = [unit for entry in compiled for unit in units_of(entry)]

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
    for index, word in enumerate(words[1:], 1):
        if skip:
            skip = False
        elif word == "-o":
            skip = True
        elif word == "-include" and index + 1 < len(words) and words[index + 1].endswith("cmake_pch.hxx"):
            # The build's precompiled header: each unit is read with its own
            # includes only.
            skip = True
        elif word in GCC_ONLY or word == "-Winvalid-pch":
            pass
        elif word != "-c" and word != entry["file"] and word != entry.get("batch"):
            flags.append(word)
    # Warning options of the other compiler are no error here.
    return compiler, flags + ["-Wno-unknown-warning-option"]


def object_of(entry):
    """The object file the entry compiles: its "-o" word (the compile
    commands that CMake 3.25 writes for Ninja carry no "output" field)."""
    words = shlex.split(entry["command"]) if "command" in entry else list(entry["arguments"])
    return next((words[index + 1] for index, word in enumerate(words[:-1]) if word == "-o"), None)


def unit_path(entry):
    return os.path.realpath(os.path.join(entry["directory"], entry["file"]))


def touched_units():
    """The units the change touches, or None for every unit."""
    with open(changed_list) as f:
        changed = [line.strip() for line in f if line.strip()]
    if changed == ["all"]:
        return None
    # A changed build file changes the options of many units alike: the
    # sample reads them.
    files = {os.path.realpath(os.path.join(root, path)) for path in changed}
    # A changed model or generator input changes every generated file.
    generated = any("/generator/" in "/" + path or "/model/" in "/" + path for path in changed)
    listed = subprocess.run(["ninja", "-C", build, "-t", "deps"], capture_output=True, text=True)
    if listed.returncode != 0 or not listed.stdout.strip():
        return None
    real = {}
    units = set()
    deps_of = {}
    target = None
    for line in listed.stdout.splitlines():
        if line and not line[0].isspace():
            target = os.path.normpath(os.path.join(build, line.split(":", 1)[0]))
            deps_of[target] = []
        elif line.strip() and target:
            deps_of[target].append(line.strip())
    # In the include list of a batch: the batch file and its units, each of
    # which counts for itself only.
    batched = {unit_path(entry) for entry in entries if "batch" in entry}
    for entry in entries:
        output = entry.get("output") or object_of(entry)
        if not output:
            continue
        output = os.path.normpath(os.path.join(entry["directory"], output))
        deps = deps_of.get(output)
        if deps is None:
            # Not built by the tests' build (the benchmarks): its own source
            # and build file count.
            continue
        for dep in deps:
            if dep.startswith("/usr/"):
                continue
            path = real.get(dep)
            if path is None:
                path = real[dep] = os.path.realpath(os.path.join(build, dep))
            if "batch" in entry and (path in batched or path.endswith(os.path.normpath(entry["batch"]))):
                continue
            if path in files or (generated and path.startswith(build + os.sep) and "cmake_pch" not in path):
                units.add(unit_path(entry))
                break
    units.update(path for path in map(unit_path, entries) if path in files)
    return units


touched = touched_units()
if touched is None:
    chosen = entries
    print("clang syntax check: every unit")
else:
    ordered = sorted(entries, key=unit_path)
    chosen = [entry for index, entry in enumerate(ordered) if unit_path(entry) in touched or index % sample == 0]
    print(f"clang syntax check: {sum(unit_path(e) in touched for e in entries)} units the change since "
          f"{base[:12]} touches, and every {sample}th of the others")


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
for entry in chosen:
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
    for code, output in pool.map(check, chosen):
        if output:
            sys.stderr.write(output)
        failed += code != 0
print(f"clang syntax check: {len(chosen)} of {len(entries)} units, {failed} failed, "
      f"{len(pchs)} shared headers precompiled")
sys.exit(1 if failed else 0)
EOF
echo "clang syntax check took $(( $(date +%s) - start )) s"
