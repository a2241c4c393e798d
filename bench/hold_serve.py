#!/usr/bin/env python3
"""`shower serve` under connections that try to starve it, over the loopback address.

    /usr/bin/python3 bench/hold_serve.py build/shower [--slow 500] [--idle 3000] [--concurrent 500]
                                                      [--hold 20] [--max-connections 4500] [--sanitizer]

While --slow connections send their request head one byte every 3 s and --idle
connections send nothing (each one the server closes, at the deadline of its
head, is opened again at once, so that the population holds), it measures:

1. the latency of predictions on a connection of their own, one after the
   other for --hold seconds (median and 95th percentile; target: median under
   50 ms), each answer checked against `shower predict --format json`;
2. --concurrent predictions at once, each on its own connection: each must be
   200 and the command line's bytes, or 503 at once (under a second);
3. the server's resident memory (VmRSS of /proc/PID/status, sampled every
   100 ms) throughout (target: under 200 MB);
4. the time from SIGTERM to the server's end under this load (target: under 2 s).

The server is started with --max-connections above the connections opened
(each takes a file descriptor: the server raises its soft limit to the hard
one, and this script raises its own; `ulimit -n` must allow them both).
With --sanitizer (a build with AddressSanitizer and UBSan) the figures are
printed but only a sanitizer report, a wrong answer or a server that does not
end count as failures. Exits 1 when a target is missed.
"""
import argparse
import http.client
import os
import re
import resource
import selectors
import signal
import socket
import statistics
import subprocess
import sys
import threading
import time

PERSEIDS = {
    "q": "0.95951616", "e": "0.96322576", "peri": "152.98217", "node": "139.38119",
    "incl": "113.45382", "perihelion": "1992-12-11.99978", "year": "2026",
}
BODY = ("{" + ",".join(
    f'"{k}":"{v}"' if k == "perihelion" else f'"{k}":{v}' for k, v in PERSEIDS.items()) + "}").encode()
SLOW_HEAD = b"GET /api/version HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + b"a" * 200 + b"\r\n\r\n"


def expected_json(program):
    args = [program, "predict"]
    for k, v in PERSEIDS.items():
        args += ["--" + k, v]
    return subprocess.run(args + ["--format", "json"], capture_output=True, check=True).stdout


def start_server(program, max_connections):
    server = subprocess.Popen([program, "serve", "--port", "0", "--max-connections", str(max_connections)],
                              stderr=subprocess.PIPE)
    line = server.stderr.readline().decode(errors="replace")
    m = re.search(r"serving http://127\.0\.0\.1:(\d+)/", line)
    if not m:
        server.kill()
        sys.exit(f"the server did not start: {line}")
    # The rest of its standard error is kept for the sanitizer's reports.
    err = []
    threading.Thread(target=lambda: err.append(server.stderr.read()), daemon=True).start()
    return server, int(m.group(1)), err


class Attackers:
    """Slow and idle connections, each opened again when the server closes it."""

    def __init__(self, port, slow, idle):
        self.port, self.counts = port, {"slow": slow, "idle": idle}
        self.sel = selectors.DefaultSelector()
        self.stop = threading.Event()
        self.reopened = 0
        self.failed_opens = 0
        self.open = {"slow": 0, "idle": 0}

    def connect(self, kind):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setblocking(False)
        try:
            s.connect_ex(("127.0.0.1", self.port))
        except OSError:
            s.close()
            self.failed_opens += 1
            return
        self.sel.register(s, selectors.EVENT_READ, [kind, 0])
        self.open[kind] += 1

    def drop(self, key):
        kind = key.data[0]
        self.sel.unregister(key.fileobj)
        key.fileobj.close()
        self.open[kind] -= 1

    def run(self):
        for kind, n in self.counts.items():
            for _ in range(n):
                self.connect(kind)
        next_drip = time.monotonic() + 3.0
        while not self.stop.is_set():
            for key, _ in self.sel.select(timeout=0.2):
                try:
                    data = key.fileobj.recv(65536)
                except OSError:
                    data = b""
                if not data:  # closed by the server (its head deadline, or the cap): opened again
                    kind = key.data[0]
                    self.drop(key)
                    self.reopened += 1
                    self.connect(kind)
            if time.monotonic() >= next_drip:
                next_drip += 3.0
                for key in list(self.sel.get_map().values()):
                    kind, at = key.data
                    if kind == "slow" and at < len(SLOW_HEAD):
                        try:
                            key.fileobj.send(SLOW_HEAD[at:at + 1])
                            key.data[1] = at + 1
                        except OSError:
                            pass
        for key in list(self.sel.get_map().values()):
            key.fileobj.close()


def rss_mb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024.0
    except OSError:
        pass
    return 0.0


def one_predict(port, timeout=30.0):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    t0 = time.perf_counter()
    conn.request("POST", "/api/predict", body=BODY, headers={"Content-Type": "application/json"})
    r = conn.getresponse()
    body = r.read()
    conn.close()
    return r.status, body, (time.perf_counter() - t0) * 1000.0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("program")
    ap.add_argument("--slow", type=int, default=500)
    ap.add_argument("--idle", type=int, default=3000)
    ap.add_argument("--concurrent", type=int, default=500)
    ap.add_argument("--hold", type=float, default=20.0, help="seconds of sequential predictions under the load")
    ap.add_argument("--max-connections", type=int, default=4500)
    ap.add_argument("--sanitizer", action="store_true")
    a = ap.parse_args()

    need = a.slow + a.idle + a.concurrent + 200
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft < need:
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, max(need, soft)), hard))
    if resource.getrlimit(resource.RLIMIT_NOFILE)[0] < need:
        sys.exit(f"ulimit -n is {hard} at most: {need} file descriptors are needed")

    expected = expected_json(a.program)
    server, port, err = start_server(a.program, a.max_connections)
    peak = [0.0]
    sampling = threading.Event()

    def sample():
        while not sampling.is_set():
            peak[0] = max(peak[0], rss_mb(server.pid))
            time.sleep(0.1)

    threading.Thread(target=sample, daemon=True).start()
    attackers = Attackers(port, a.slow, a.idle)
    attack = threading.Thread(target=attackers.run)
    attack.start()
    time.sleep(3.5)  # every connection open, the slow ones a byte into their heads
    held = dict(attackers.open)

    # 1. Predictions one after the other.
    latencies, wrong = [], 0
    end = time.monotonic() + a.hold
    while time.monotonic() < end:
        status, body, ms = one_predict(port)
        latencies.append(ms)
        wrong += status != 200 or body != expected
    # 2. Many at once.
    results = []
    lock = threading.Lock()
    gate = threading.Barrier(a.concurrent)

    def concurrent():
        gate.wait()
        try:
            r = one_predict(port)
        except OSError as e:
            r = (0, str(e).encode(), 0.0)
        with lock:
            results.append(r)

    threads = [threading.Thread(target=concurrent) for _ in range(a.concurrent)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    ok = sum(1 for s, b, _ in results if s == 200 and b == expected)
    busy = [ms for s, _, ms in results if s == 503]
    bad = len(results) - ok - len(busy)
    late_busy = sum(1 for ms in busy if ms > 1000.0)
    # 4. SIGTERM under the load.
    reopened = attackers.reopened  # afterwards the server is gone: no more counting
    t0 = time.perf_counter()
    server.send_signal(signal.SIGTERM)
    try:
        server.wait(timeout=30)
        stop_s = time.perf_counter() - t0
    except subprocess.TimeoutExpired:
        server.kill()
        server.wait()
        stop_s = float("inf")
    sampling.set()
    attackers.stop.set()
    attack.join()
    time.sleep(0.2)
    errors = b"".join(err).decode(errors="replace")
    sanitizer = re.findall(r"(ERROR: AddressSanitizer.*|runtime error:.*|ERROR: LeakSanitizer.*)", errors)

    median = statistics.median(latencies)
    p95 = sorted(latencies)[int(0.95 * (len(latencies) - 1))]
    print(f"held: {held['slow']} slow connections (a header byte every 3 s), {held['idle']} idle; "
          f"{reopened} reopened after the server closed them")
    print(f"predict alone under the load: {len(latencies)} answers, median {median:.1f} ms, "
          f"95th percentile {p95:.1f} ms, {wrong} wrong")
    print(f"{a.concurrent} predicts at once: {ok} answered 200 as the command line, {len(busy)} 503 "
          f"({late_busy} after more than 1 s), {bad} other")
    print(f"resident memory: at most {peak[0]:.1f} MB")
    print(f"SIGTERM to the end: {stop_s:.2f} s, exit status {server.returncode}")
    if sanitizer:
        print("sanitizer reports:\n  " + "\n  ".join(sanitizer[:10]))

    failed = bool(sanitizer) or wrong > 0 or bad > 0 or stop_s > (10.0 if a.sanitizer else 2.0) \
        or server.returncode != 0
    if not a.sanitizer:
        failed = failed or median >= 50.0 or late_busy > 0 or peak[0] >= 200.0
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
