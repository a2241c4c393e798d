#!/usr/bin/env python3
"""Load on `shower serve` over the loopback address.

    /usr/bin/python3 bench/load_serve.py build/shower [--clients 50] [--requests 400] [--jobs 8]

1. POST /api/predict for the Perseids' parent (109P/Swift-Tuttle, 2026):
   one client alone, then --clients clients at once (one process each, each
   on its own kept-alive connection). The time of one prediction is the
   server's own (its Server-Timing header) with one client alone; every
   answer is checked against `shower predict --format json`.
2. POST /api/scan of the comet list (tests/data/ELEMENTS.COMET) for one year
   against `shower scan` of the same file, both on --jobs threads; the
   records are checked to be the same bytes.

Prints the figures; exits 1 when an answer differs from the command line's.
"""
import argparse
import http.client
import multiprocessing
import os
import re
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
COMETS = os.path.join(ROOT, "tests", "data", "ELEMENTS.COMET")
PERSEIDS = {
    "q": "0.95951616", "e": "0.96322576", "peri": "152.98217", "node": "139.38119",
    "incl": "113.45382", "perihelion": "1992-12-11.99978", "year": "2026",
}
BODY = ("{" + ",".join(
    f'"{k}":"{v}"' if k == "perihelion" else f'"{k}":{v}' for k, v in PERSEIDS.items()) + "}").encode()


def start_server(program, jobs):
    server = subprocess.Popen([program, "serve", "--port", "0", "--jobs", str(jobs)],
                              stderr=subprocess.PIPE, text=True)
    line = server.stderr.readline()
    m = re.search(r"serving http://127\.0\.0\.1:(\d+)/", line)
    if not m:
        server.kill()
        sys.exit(f"the server did not start: {line}")
    return server, int(m.group(1))


def predict_many(port, count, expected, barrier=None):
    """count requests on one connection: (latencies [ms], compute times [ms], wrong answers)."""
    conn = http.client.HTTPConnection("127.0.0.1", port)
    if barrier is not None:
        barrier.wait()
    latencies, computes, wrong = [], [], 0
    for _ in range(count):
        t0 = time.perf_counter()
        conn.request("POST", "/api/predict", body=BODY, headers={"Content-Type": "application/json"})
        r = conn.getresponse()
        body = r.read()
        latencies.append((time.perf_counter() - t0) * 1000.0)
        m = re.search(r"dur=([\d.]+)", r.getheader("Server-Timing", ""))
        if m:
            computes.append(float(m.group(1)))
        if r.status != 200 or body != expected:
            wrong += 1
    conn.close()
    return latencies, computes, wrong


def _client(args):
    port, count, expected, barrier = args
    return predict_many(port, count, expected, barrier)


def percentile(values, p):
    s = sorted(values)
    k = min(len(s) - 1, max(0, int(round(p / 100.0 * (len(s) - 1)))))
    return s[k]


def scan_api(port, data):
    conn = http.client.HTTPConnection("127.0.0.1", port)
    t0 = time.perf_counter()
    conn.request("POST", f"/api/scan?year=2026&file={COMETS}", body=data,
                 headers={"Content-Type": "text/plain", "Accept": "text/csv"})
    r = conn.getresponse()
    body = r.read()
    seconds = time.perf_counter() - t0
    conn.close()
    # The report after the records: each line one quoted CSV field beginning with "# ".
    records = b"".join(l for l in body.splitlines(keepends=True) if not l.startswith(b'"# '))
    return seconds, records


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("--clients", type=int, default=50)
    parser.add_argument("--requests", type=int, default=400, help="requests of each client")
    parser.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1))
    parser.add_argument("--runs", type=int, default=5, help="scans of each kind; the best is kept")
    a = parser.parse_args()
    program = os.path.abspath(a.program)

    args = ["predict"] + [x for k, v in PERSEIDS.items() for x in (f"--{k}", v)] + ["--format", "json"]
    expected = subprocess.run([program] + args, capture_output=True, check=True).stdout
    server, port = start_server(program, a.jobs)
    failed = False
    try:
        predict_many(port, 200, expected)  # warm up
        alone, computes, wrong = predict_many(port, 2000, expected)
        one_call = statistics.median(computes)
        print(f"predict, one client:  median {statistics.median(alone):.3f} ms, "
              f"p99 {percentile(alone, 99):.3f} ms; one prediction (server's own time) {one_call:.3f} ms")
        failed |= wrong > 0

        barrier = multiprocessing.Manager().Barrier(a.clients)
        with multiprocessing.Pool(a.clients) as pool:
            results = pool.map(_client, [(port, a.requests, expected, barrier)] * a.clients)
        latencies = [x for r in results for x in r[0]]
        wrong = sum(r[2] for r in results)
        median, p99 = statistics.median(latencies), percentile(latencies, 99)
        print(f"predict, {a.clients} clients: {len(latencies)} requests, median {median:.3f} ms "
              f"({median - one_call:+.3f} ms over one prediction), p99 {p99:.3f} ms; "
              f"{wrong} answers not the command line's")
        failed |= wrong > 0

        data = open(COMETS, "rb").read()
        cli_times, api_times = [], []
        cli_out = api_out = None
        for _ in range(a.runs):
            t0 = time.perf_counter()
            cli_out = subprocess.run([program, "scan", COMETS, "--year", "2026", "--jobs", str(a.jobs)],
                                     capture_output=True, check=False).stdout
            cli_times.append(time.perf_counter() - t0)
            seconds, api_out = scan_api(port, data)
            api_times.append(seconds)
        cli, api = min(cli_times), min(api_times)
        same = api_out == cli_out
        print(f"scan of the comet list for 2026 on {a.jobs} threads: shower scan {cli:.3f} s, "
              f"POST /api/scan {api:.3f} s ({api / cli:.2f}x); records {'identical' if same else 'DIFFERENT'}")
        failed |= not same
    finally:
        server.terminate()
        server.wait()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
