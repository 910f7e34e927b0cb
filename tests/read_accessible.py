"""Reads, through AT-SPI as a screen reader does, the text of the accessible
object named NAME in the application of process PID; prints it as JSON."""
import json
import sys
import time

import pyatspi


def find(pid, name):
    for _ in range(100):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.get_process_id() == pid:
                found = pyatspi.findDescendant(app, lambda a: a is not None and a.name == name)
                if found is not None:
                    return found
        time.sleep(0.1)
    raise SystemExit(f"no accessible object named {name!r} in process {pid}")


def main():
    pid, name = int(sys.argv[1]), sys.argv[2]
    box = find(pid, name)
    text = box.queryText()
    print(json.dumps({"count": text.characterCount, "text": text.getText(0, -1),
                      "role": box.getRoleName()}, ensure_ascii=True))


main()
