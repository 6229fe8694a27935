"""What the central server's stand-ins share: they listen on 127.0.0.1 on a
port they pick, tell it through a file, and end when the process that
started them ends."""
import os
import threading
import time

# Taken when the stand-in starts, before its slower imports.
PARENT = os.getppid()


def publish_port(port_file, port):
    """Writes the port to port_file in one step."""
    tmp = port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(port))
    os.replace(tmp, port_file)


def end_with_parent():
    """Ends this process once its parent has ended."""
    def watch():
        while os.getppid() == PARENT:
            time.sleep(0.5)
        os._exit(0)

    threading.Thread(target=watch, daemon=True).start()
