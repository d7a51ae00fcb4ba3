"""The README's commands exist once the README's own build has run: every program it starts
from build/ is one that the `program` build preset (scripts/run.sh's build) makes, at the
path the README gives, and every script it names is in scripts/.

Arguments: the source directory, the build directory, then NAME=PATH for each program the
build defines (its target's file)."""

import json
import os
import re
import sys


def main(source, binary, programs):
    readme = open(os.path.join(source, "README.md"), encoding="utf-8").read()
    presets = json.load(open(os.path.join(source, "CMakePresets.json"), encoding="utf-8"))
    built = next(p for p in presets["buildPresets"] if p["name"] == "program")["targets"]
    where = {name: os.path.relpath(path, binary) for name, path in
             (p.split("=", 1) for p in programs)}

    faults = []
    for path in sorted(set(re.findall(r"(?<![\w/.-])build/(src/[\w./-]+)", readme))):
        name = os.path.basename(path)
        if name not in where or where[name] != path:
            faults.append(f"build/{path}: no program of the build is made there")
        elif name not in built:
            faults.append(f"build/{path}: the program preset does not build {name}")
    for script in sorted(set(re.findall(r"(?<![\w/.-])scripts/[\w.-]+\.sh", readme))):
        if not os.path.isfile(os.path.join(source, script)):
            faults.append(f"{script}: no such script")
    if faults:
        print("\n".join(faults))
        return 1
    print(f"the README's programs under build/ are built by the program preset: {sorted(built)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3:]))
