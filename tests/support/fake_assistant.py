#!/usr/bin/env python3
"""The tests' own fake of the PC game assistant's end of its pipe.

Written from the pipe's wire format: the client opens the device, writes the
9 bytes "raw_input" unframed, then sends frames of a 4-byte little-endian
length and that many bytes of "type:parameters" text; the assistant sends
frames of the same form.

The device is a pseudo-terminal in raw mode; the path given on the command
line becomes a symbolic link to its client end. The first output line is
READY. Then it reports what the client sends, one line each:
  GREETING            the unframed "raw_input" of a new connection
  FRAME <text>        a frame (text decoded as UTF-8, replacement for bad bytes)
Commands on standard input, one a line:
  FRAME <text>        send the text as one frame
  FRAMES <t1>\\t<t2>...  send several frames in one write
  RAW <hex>           send the bytes as they are
  HANGUP              a new pseudo-terminal takes the path and the old one is
                      closed, so the client loses its connection (prints HUNGUP)
Ends after LIFETIME seconds or when its standard input closes.
"""
import os
import select
import struct
import sys
import time
import tty

LIFETIME = 60.0
GREETING = b"raw_input"


def frame(text):
    data = text.encode("utf-8")
    return struct.pack("<I", len(data)) + data


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


class Device:
    def __init__(self, path):
        self.path = path
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        link = path + ".new"
        if os.path.lexists(link):
            os.unlink(link)
        os.symlink(os.ttyname(self.slave), link)
        os.replace(link, path)
        self.buffer = b""

    def close(self):
        os.close(self.master)
        os.close(self.slave)

    def write(self, data):
        while data:
            n = os.write(self.master, data)
            data = data[n:]

    def receive(self):
        try:
            chunk = os.read(self.master, 65536)
        except OSError:
            return
        self.buffer += chunk
        while True:
            if self.buffer.startswith(GREETING):
                self.buffer = self.buffer[len(GREETING):]
                say("GREETING")
                continue
            if len(self.buffer) < len(GREETING) and GREETING.startswith(self.buffer):
                return
            if len(self.buffer) < 4:
                return
            (n,) = struct.unpack("<I", self.buffer[:4])
            if len(self.buffer) < 4 + n:
                return
            text = self.buffer[4:4 + n].decode("utf-8", "replace")
            self.buffer = self.buffer[4 + n:]
            say("FRAME " + text)


def main():
    device = Device(sys.argv[1])
    say("READY")
    deadline = time.monotonic() + LIFETIME
    stdin = sys.stdin.buffer
    pending = b""
    while time.monotonic() < deadline:
        ready, _, _ = select.select([stdin, device.master], [], [], 0.5)
        if device.master in ready:
            device.receive()
        if stdin in ready:
            chunk = os.read(stdin.fileno(), 65536)
            if not chunk:
                break
            pending += chunk
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                command, _, argument = line.decode("utf-8").partition(" ")
                if command == "FRAME":
                    device.write(frame(argument))
                elif command == "FRAMES":
                    device.write(b"".join(frame(t) for t in argument.split("\t")))
                elif command == "RAW":
                    device.write(bytes.fromhex(argument))
                elif command == "HANGUP":
                    old = device
                    device = Device(old.path)
                    old.close()
                    say("HUNGUP")
    device.close()


if __name__ == "__main__":
    main()
