#!/usr/bin/env python3
"""A small HTTP/1.1 server for the faults a real server does not make.

Written from the HTTP/1.1 message format (RFC 9112), not from any client's
code. Listens on 127.0.0.1 only, on a free port that it prints as the first
line of its output; serves at most MAX_CONNECTIONS connections and ends after
LIFETIME seconds or when its standard input closes (its parent is gone).

Bodies are the bytes i % 251 for i = 0, 1, ...; every 200 and 206 carries
LAST_MODIFIED. Paths:
  /file/<n>                 n bytes with Content-Length; honours "Range: bytes=N-"
  /nolength/<n>             n bytes without Content-Length, then close
  /short/<n>/<sent>         Content-Length n, <sent> bytes, then a clean close
  /reset/<n>/<sent>         Content-Length n, <sent> bytes, then a reset
  /delay/<ms>/<n>           waits ms before the headers, then /file/<n>
  /stall/<n>/<sent>/<ms>    Content-Length n, <sent> bytes, ms of silence, close
  /badrange/<n>             like /file/<n>, but a range is answered from byte 0
  /flaky/<n>                the first request /file/<n>, every later one 503
  /garbage                  a reply that is not HTTP
  /echo                     200 with the request's head and body as the body
A HEAD request gets the same head and no body.
"""
import socket
import sys
import threading
import time

LIFETIME = 120.0
MAX_CONNECTIONS = 256
HEAD_LIMIT = 64 * 1024
BODY_LIMIT = 16 * 1024 * 1024
LAST_MODIFIED = "Mon, 01 Jan 2024 00:00:00 GMT"
FLAKY_SEEN = set()
FLAKY_LOCK = threading.Lock()


def body_bytes(start, end):
    return bytes(i % 251 for i in range(start, end))


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(4096)
        if not chunk:
            return None
        data += chunk
        if len(data) > HEAD_LIMIT:
            return None
    head, _, rest = data.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    parts = lines[0].split(" ")
    if len(parts) != 3:
        return None
    headers = {}
    for line in lines[1:]:
        name, sep, value = line.partition(":")
        if sep:
            headers[name.strip().lower()] = value.strip()
    length = int(headers.get("content-length", "0") or 0)
    if length < 0 or length > BODY_LIMIT:
        return None
    body = rest
    while len(body) < length:
        chunk = conn.recv(min(65536, length - len(body)))
        if not chunk:
            return None
        body += chunk
    return parts[0], parts[1], headers, head + b"\r\n\r\n", body[:length]


def send_head(conn, status, reason, headers):
    lines = ["HTTP/1.1 %d %s" % (status, reason)]
    lines += ["%s: %s" % item for item in headers]
    lines.append("Connection: close")
    conn.sendall(("\r\n".join(lines) + "\r\n\r\n").encode("latin-1"))


def range_start(headers):
    value = headers.get("range", "")
    if value.startswith("bytes=") and value.endswith("-") and value[6:-1].isdigit():
        return int(value[6:-1])
    return None


def serve_file(conn, headers, n, honour_range=True):
    start = range_start(headers)
    if start is not None and start < n:
        first = start if honour_range else 0
        send_head(conn, 206, "Partial Content",
                  [("Last-Modified", LAST_MODIFIED), ("Content-Length", str(n - first)),
                   ("Content-Range", "bytes %d-%d/%d" % (first, n - 1, n))])
        conn.sendall(body_bytes(first, n))
        return
    send_head(conn, 200, "OK", [("Last-Modified", LAST_MODIFIED), ("Content-Length", str(n))])
    conn.sendall(body_bytes(0, n))


class HeadOnly:
    """The connection of a HEAD request: the first write (the head) goes out,
    the body's writes are dropped."""

    def __init__(self, conn):
        self.conn = conn
        self.sent = False

    def sendall(self, data):
        if not self.sent:
            self.sent = True
            self.conn.sendall(data)

    def __getattr__(self, name):
        return getattr(self.conn, name)


def handle(conn):
    conn.settimeout(10.0)
    request = read_request(conn)
    if request is None:
        return
    method, target, headers, head, body = request
    if method == "HEAD":
        conn = HeadOnly(conn)
    parts = target.strip("/").split("/")
    args = [int(p) for p in parts[1:] if p.isdigit()]
    kind = parts[0]
    if kind == "file" and len(args) == 1:
        serve_file(conn, headers, args[0])
    elif kind == "badrange" and len(args) == 1:
        serve_file(conn, headers, args[0], honour_range=False)
    elif kind == "nolength" and len(args) == 1:
        send_head(conn, 200, "OK", [("Last-Modified", LAST_MODIFIED)])
        conn.sendall(body_bytes(0, args[0]))
    elif kind in ("short", "reset", "stall") and len(args) >= 2:
        n, sent = args[0], args[1]
        send_head(conn, 200, "OK", [("Last-Modified", LAST_MODIFIED), ("Content-Length", str(n))])
        conn.sendall(body_bytes(0, sent))
        if kind == "reset":
            # SO_LINGER with a zero time makes close send a reset.
            conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
        elif kind == "stall" and len(args) == 3:
            time.sleep(args[2] / 1000.0)
        else:
            conn.shutdown(socket.SHUT_WR)
    elif kind == "delay" and len(args) == 2:
        time.sleep(args[0] / 1000.0)
        serve_file(conn, headers, args[1])
    elif kind == "flaky" and len(args) == 1:
        with FLAKY_LOCK:
            first = target not in FLAKY_SEEN
            FLAKY_SEEN.add(target)
        if first:
            serve_file(conn, headers, args[0])
        else:
            send_head(conn, 503, "Service Unavailable", [("Content-Length", "0")])
    elif kind == "garbage":
        conn.sendall(b"NOT AN HTTP REPLY\r\n\r\n")
    elif kind == "echo":
        echoed = head + body
        send_head(conn, 200, "OK", [("Content-Length", str(len(echoed)))])
        conn.sendall(echoed)
    else:
        send_head(conn, 404, "Not Found", [("Content-Length", "0")])


def serve_one(conn):
    try:
        handle(conn)
    except OSError:
        pass
    finally:
        conn.close()


def main():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    listener.settimeout(0.2)
    print(listener.getsockname()[1], flush=True)
    stop = threading.Event()

    def watch_parent():
        sys.stdin.read()
        stop.set()

    threading.Thread(target=watch_parent, daemon=True).start()
    deadline = time.monotonic() + LIFETIME
    served = 0
    while not stop.is_set() and time.monotonic() < deadline and served < MAX_CONNECTIONS:
        try:
            conn, _ = listener.accept()
        except socket.timeout:
            continue
        served += 1
        threading.Thread(target=serve_one, args=(conn,), daemon=True).start()
    listener.close()


if __name__ == "__main__":
    main()
