#!/usr/bin/env python3
"""The tests' own game and directory server.

Written from the wire format of the game protocols (compact integers,
frames, the login, keep-alive, game data, nested frames and the directory
reply) and from MPPC (RFC 2118) with its end-of-block framing, not from any
client's code. Listens on 127.0.0.1 or ::1 only, on a free port that it
prints as the first line of its output; serves at most MAX_CONNECTIONS
connections and ends after LIFETIME seconds or when its standard input
closes (its parent is gone). Reports what it receives as lines:
  ACCEPT, LOGIN <user> <password-matches 0|1> <algo> <device-info-nonempty 0|1>,
  KEYEXCHANGE <nonce-len>, KEEPALIVE, RECV <type> <hex body>, CLOSED.

Modes (--mode):
  game      Challenge on accept, then the login; afterwards echoes every
            protocol the client sends (same type and body), answers
            keep-alives, and after the key exchange sends a nested frame
            (type 56 around type 101 holding the user name), then one
            game-data protocol (type 34) for each --game-data HEX given
            (the game command's bytes, in order).
  dir       sends the directory reply (type 7101) on accept.
Misbehaviour (--fault): close-early (close at accept), bad-frame (a frame of
type 0 right after a first good frame), silent (never sends), no-keepalive
(never answers keep-alives), one-keepalive (answers the first keep-alive
only), corrupt-compression (after the key exchange, compressed bytes whose
first token copies from before the start of the history).
The expected password comes from the environment variable KT_TEST_PASSWORD.
"""
import argparse
import os
import select
import socket
import sys
import threading
import time
import zlib

LIFETIME = 60.0
MAX_CONNECTIONS = 32
MAX_FRAME = 1 << 20
HIST = 8192


# ---- compact integers and byte strings (big-endian) ----
def compact_uint(x):
    if x <= 0x3F:
        return bytes([x])
    if x < 0x4000:
        return (x | 0x8000).to_bytes(2, "big")
    if x < 0x20000000:
        return (x | 0xC0000000).to_bytes(4, "big")
    return b"\xe0" + x.to_bytes(4, "big")


def compact_sint(x):
    if x >= 0:
        if x <= 0x3F:
            return bytes([x])
        if x < 0x2000:
            return (x | 0x8000).to_bytes(2, "big")
        if x <= 0x0FFFFFFF:
            return (x | 0xC0000000).to_bytes(4, "big")
        return b"\xe0" + x.to_bytes(4, "big")
    n = -x
    if n <= 0x3F:
        return bytes([n | 0x40])
    if n < 0x2000:
        return (n | 0xA000).to_bytes(2, "big")
    if n <= 0x0FFFFFFF:
        return (n | 0xD0000000).to_bytes(4, "big")
    return b"\xf0" + n.to_bytes(4, "big")


def read_compact(buf, pos):
    """(value, new position), or None when the bytes are not all there."""
    if pos >= len(buf):
        return None
    lead = buf[pos]
    if lead < 0x80:
        return lead, pos + 1
    if lead < 0xC0:
        if pos + 2 > len(buf):
            return None
        return int.from_bytes(buf[pos:pos + 2], "big") & 0x7FFF, pos + 2
    if lead < 0xE0:
        if pos + 4 > len(buf):
            return None
        return int.from_bytes(buf[pos:pos + 4], "big") & 0x3FFFFFFF, pos + 4
    if pos + 5 > len(buf):
        return None
    return int.from_bytes(buf[pos + 1:pos + 5], "big"), pos + 5


def octets(data):
    return compact_sint(len(data)) + data


def frame(ptype, body):
    return compact_uint(ptype) + compact_sint(len(body)) + body


class Reader:
    def __init__(self, body):
        self.body = body
        self.pos = 0

    def octets(self):
        got = read_compact(self.body, self.pos)
        if got is None:
            raise ValueError("short")
        n, self.pos = got
        if self.pos + n > len(self.body):
            raise ValueError("short")
        data = self.body[self.pos:self.pos + n]
        self.pos += n
        return data

    def fixed(self, n):
        if self.pos + n > len(self.body):
            raise ValueError("short")
        data = self.body[self.pos:self.pos + n]
        self.pos += n
        return int.from_bytes(data, "big", signed=True)


# ---- MPPC compressor with copies ----
class BitWriter:
    def __init__(self):
        self.value = 0
        self.bits = 0

    def put(self, value, n):
        self.value = (self.value << n) | (value & ((1 << n) - 1))
        self.bits += n

    def take(self):
        pad = (-self.bits) % 8
        self.put(0, pad)
        data = self.value.to_bytes(self.bits // 8, "big") if self.bits else b""
        self.value = 0
        self.bits = 0
        return data


class Mppc:
    def __init__(self):
        self.history = bytearray(HIST)
        self.hp = 0
        self.index = {}

    def _literal(self, w, b):
        if b < 0x80:
            w.put(b, 8)
        else:
            w.put(0b10, 2)
            w.put(b & 0x7F, 7)

    def _copy(self, w, d, n):
        if d < 64:
            w.put(0b1111, 4)
            w.put(d, 6)
        elif d < 320:
            w.put(0b1110, 4)
            w.put(d - 64, 8)
        else:
            w.put(0b110, 3)
            w.put(d - 320, 13)
        if n == 3:
            w.put(0, 1)
            return
        k = n.bit_length() - 1
        w.put((1 << (k - 1)) - 1, k - 1)
        w.put(0, 1)
        w.put(n, k)

    def block(self, data):
        """One block: data must fit in the history from hp on."""
        w = BitWriter()
        start = self.hp
        h = self.history
        h[start:start + len(data)] = data
        end = start + len(data)
        r = start
        while r < end:
            best = 0
            j = -1
            if end - r >= 3:
                key = bytes(h[r:r + 3])
                j = self.index.get(key, -1)
                self.index[key] = r
                if j >= 0 and r - j <= 8511:
                    k = 0
                    while r + k < end and k < 8191 and h[j + k] == h[r + k]:
                        k += 1
                    best = k
            if best >= 3:
                self._copy(w, r - j, best)
                for q in range(r + 1, min(r + best, end - 2)):
                    self.index[bytes(h[q:q + 3])] = q
                r += best
            else:
                self._literal(w, h[r])
                r += 1
        w.put(0b1111, 4)
        w.put(0, 6)
        out = w.take()
        self.hp = end
        if self.hp == HIST:
            self.hp = 0
            self.index = {}
        return out

    def compress(self, data):
        out = b""
        while data:
            room = HIST - self.hp
            out += self.block(data[:room])
            data = data[room:]
        return out


class Connection:
    def __init__(self, sock, args):
        self.sock = sock
        self.args = args
        self.buf = b""
        self.mppc = None
        self.user = b""
        self.keepalives = 0

    def send(self, ptype, body):
        data = frame(ptype, body)
        if self.mppc is not None:
            data = self.mppc.compress(data)
        self.sock.sendall(data)

    def frames(self):
        """Complete frames of the buffer; None on a bad one."""
        out = []
        while True:
            t = read_compact(self.buf, 0)
            if t is None:
                break
            n = read_compact(self.buf, t[1])
            if n is None:
                break
            if t[0] == 0 or n[0] > MAX_FRAME:
                return None
            if n[1] + n[0] > len(self.buf):
                break
            out.append((t[0], self.buf[n[1]:n[1] + n[0]]))
            self.buf = self.buf[n[1] + n[0]:]
        return out

    def challenge(self):
        a = self.args
        body = (octets(os.urandom(8)) + (a.version & 0xFFFFFFFF).to_bytes(4, "big") + octets(b"1.2.3") +
                octets(b"test-edition") + bytes([a.algo & 0xFF]) + int(time.time()).to_bytes(4, "big"))
        self.send(1, body)

    def handle(self, ptype, body):
        a = self.args
        # The Response carries the password: its body is never reported.
        say(f"RECV {ptype} {'(login)' if ptype == 3 else body.hex()}")
        if ptype == 3:
            r = Reader(body)
            self.user = r.octets()
            r.fixed(4)
            algo = r.fixed(1)
            password = r.octets()
            device = r.octets()
            ok = password == os.environ.get("KT_TEST_PASSWORD", "").encode()
            say(f"LOGIN {self.user.decode('utf-8', 'replace')} {int(ok)} {algo & 0xFF} {int(len(device) > 0)}")
            self.send(2, octets(os.urandom(16)))
        elif ptype == 2:
            nonce = Reader(body).octets()
            say(f"KEYEXCHANGE {len(nonce)}")
            if not a.algo & 0x10:
                self.mppc = Mppc()
            if a.fault == "corrupt-compression":
                # 110, offset 8191 (320 + 8191 back), length 3: nothing to
                # copy from; then literal zeros, so that the token is whole.
                self.sock.sendall(b"\xdf\xff" + bytes(16))
                return
            inner = frame(101, octets(self.user))
            self.send(56, octets(inner) + (7).to_bytes(4, "big"))
            for command in a.game_data:
                self.send(34, octets(bytes.fromhex(command)))
        elif ptype == 90:
            say("KEEPALIVE")
            self.keepalives += 1
            if a.fault != "no-keepalive" and (a.fault != "one-keepalive" or self.keepalives == 1):
                self.send(90, b"\x00")
        else:
            self.send(ptype, body)

    def run(self):
        a = self.args
        say("ACCEPT")
        if a.fault == "close-early":
            return
        if a.mode == "dir":
            texts = [t.encode() for t in (a.server_list, a.version_text, a.version_list)]
            body = b"".join(octets(zlib.compress(t)) for t in texts)
            body += b"".join(len(t).to_bytes(4, "big") for t in texts)
            self.send(7101, body)
        elif a.fault == "bad-frame":
            self.send(7, octets(b"first"))
            self.sock.sendall(b"\x00\x00")
        elif a.fault != "silent":
            self.challenge()
        deadline = time.time() + LIFETIME
        while time.time() < deadline:
            ready, _, _ = select.select([self.sock], [], [], 0.5)
            if not ready:
                continue
            chunk = self.sock.recv(65536)
            if not chunk:
                return
            self.buf += chunk
            got = self.frames()
            if got is None:
                say("BADFRAME")
                return
            for ptype, body in got:
                if a.fault != "silent":
                    self.handle(ptype, body)


LOCK = threading.Lock()


def say(line):
    with LOCK:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


def serve(conn, args):
    try:
        Connection(conn, args).run()
    except OSError:
        pass
    finally:
        conn.close()
        say("CLOSED")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--host", default="127.0.0.1", choices=["127.0.0.1", "::1"])
    p.add_argument("--mode", default="game", choices=["game", "dir"])
    p.add_argument("--fault", default="none")
    p.add_argument("--algo", type=int, default=0)
    p.add_argument("--version", type=int, default=1000)
    p.add_argument("--server-list", default="server list")
    p.add_argument("--version-text", default="1.0")
    p.add_argument("--version-list", default="1.0;0.9")
    p.add_argument("--game-data", action="append", default=[])
    args = p.parse_args()
    family = socket.AF_INET6 if ":" in args.host else socket.AF_INET
    listener = socket.socket(family, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((args.host, 0))
    listener.listen(8)
    say(str(listener.getsockname()[1]))
    end = time.time() + LIFETIME
    served = 0
    while time.time() < end and served < MAX_CONNECTIONS:
        ready, _, _ = select.select([listener, sys.stdin], [], [], 0.5)
        if sys.stdin in ready and not sys.stdin.buffer.read1(1):
            break
        if listener in ready:
            conn, _ = listener.accept()
            served += 1
            threading.Thread(target=serve, args=(conn, args), daemon=True).start()
    listener.close()


if __name__ == "__main__":
    main()
