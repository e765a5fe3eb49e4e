#!/usr/bin/python3
"""The time from navigation to the page's first frame, for builds of the page side by side, on a network where each request waits a round trip.

Each build is served by a host of this script's own that answers every
request ROUND_TRIP_MS late (150 by default, a mobile network's round trip),
so a request that can only start once another has ended costs a whole round
trip. A script put before the page's own polls the room's canvas on every
animation frame through a small copy (drawImage, which reads a canvas
handed to a worker too) and marks performance.now() of the first lit copy:
nothing of the harness's own reaches into the page while it loads. Each
round loads every build once online (a fresh browser profile, nothing
cached) and once offline (the same profile once its service worker controls
the page, the host gone); builds are interleaved, so a busy spell of the
machine falls on all of them alike.

Prints each load, the requests each build's first online load made before
its first frame (when each was asked for, after the page), then each
build's medians.

Usage: first_frame.py ROUNDS LABEL=PAGE_FOLDER [LABEL=PAGE_FOLDER...]"""
import functools
import http.server
import json
import os
import shutil
import socketserver
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

import websocket

ROUND_TRIP = int(os.environ.get("ROUND_TRIP_MS", "150")) / 1000
LOAD_DEADLINE_S = 60
BROWSER_START_DEADLINE_S = 30
POLL_S = 0.05
OFFLINE_TRIES = 3
# The copy the poll reads, and how many lit pixels of it make a frame.
COPY_WIDTH, COPY_HEIGHT, LIT_PIXELS = 32, 24, 200
MARK = """(() => {
  const copy = document.createElement('canvas');
  copy.width = %d; copy.height = %d;
  const context = copy.getContext('2d', {willReadFrequently: true});
  function poll() {
    const room = document.querySelector('canvas');
    if (room && room.width) {
      try {
        context.clearRect(0, 0, copy.width, copy.height);
        context.drawImage(room, 0, 0, copy.width, copy.height);
        const pixels = context.getImageData(0, 0, copy.width, copy.height).data;
        let lit = 0;
        for (let i = 0; i < pixels.length; i += 4) if (pixels[i] | pixels[i + 1] | pixels[i + 2]) lit++;
        if (lit > %d) { window.firstFrameAt = performance.now(); return; }
      } catch (error) {}
    }
    requestAnimationFrame(poll);
  }
  requestAnimationFrame(poll);
})();""" % (COPY_WIDTH, COPY_HEIGHT, LIT_PIXELS)


class LateHost(http.server.SimpleHTTPRequestHandler):
    """A static host a round trip away, which notes when each request came."""
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript"})

    def log_message(self, *args):
        pass

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def do_GET(self):
        self.server.requests.append((time.monotonic(), self.path))
        time.sleep(ROUND_TRIP)
        super().do_GET()


def serve(folder):
    host = socketserver.ThreadingTCPServer(("127.0.0.1", 0), functools.partial(LateHost, directory=folder))
    host.daemon_threads = True
    host.requests = []
    threading.Thread(target=host.serve_forever, daemon=True).start()
    return host


class DevTools:
    def __init__(self, url):
        self.socket = websocket.create_connection(url, max_size=None, timeout=LOAD_DEADLINE_S)
        self.last_id = 0

    def call(self, method, **params):
        self.last_id += 1
        self.socket.send(json.dumps({"id": self.last_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == self.last_id:
                if "error" in message:
                    raise RuntimeError(method + ": " + json.dumps(message["error"]))
                return message.get("result", {})

    def value(self, expression, **options):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, **options)
        return None if "exceptionDetails" in result else result["result"].get("value")


def first_frame(devtools, what):
    deadline = time.monotonic() + LOAD_DEADLINE_S
    while time.monotonic() < deadline:
        at = devtools.value("window.firstFrameAt || 0")
        if at:
            return at
        time.sleep(POLL_S)
    sys.exit("first_frame: no first frame %s within %d s" % (what, LOAD_DEADLINE_S))


def start_browser(profile):
    browser = subprocess.Popen(["chromium", "--headless=new", "--no-sandbox", "--remote-debugging-port=0",
                                "--user-data-dir=" + profile, "--no-first-run", "--window-size=800,900",
                                "--disable-background-timer-throttling", "about:blank"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    port_file = os.path.join(profile, "DevToolsActivePort")
    deadline = time.monotonic() + BROWSER_START_DEADLINE_S
    while not (os.path.exists(port_file) and open(port_file).read().strip()):
        if time.monotonic() > deadline or browser.poll() is not None:
            browser.kill()
            sys.exit("first_frame: Chromium did not open its DevTools port within %d s" % BROWSER_START_DEADLINE_S)
        time.sleep(POLL_S)
    port = int(open(port_file).read().split()[0])
    targets = json.load(urllib.request.urlopen("http://127.0.0.1:%d/json/list" % port))
    return browser, DevTools([t for t in targets if t["type"] == "page"][0]["webSocketDebuggerUrl"])


def one_load(folder, scratch):
    """(online ms, offline ms, [(ms after the page's request, path)]) in a fresh profile."""
    profile = tempfile.mkdtemp(prefix="profile-", dir=scratch)
    host = serve(folder)
    browser, devtools = start_browser(profile)
    try:
        devtools.call("Page.enable")
        devtools.call("Runtime.enable")
        devtools.call("Page.addScriptToEvaluateOnNewDocument", source=MARK)
        devtools.call("Page.navigate", url="http://127.0.0.1:%d/index.html" % host.server_address[1])
        online = first_frame(devtools, "online")
        first = host.requests[0][0]
        chain = [(round((at - first) * 1000), path) for at, path in host.requests if (at - first) * 1000 <= online]
        # Offline needs the service worker in control: a first visit's worker controls the next load.
        for _ in range(OFFLINE_TRIES):
            if devtools.value("navigator.serviceWorker.controller ? 1 : 0") == 1:
                break
            devtools.value("navigator.serviceWorker.ready.then(() => 1)", awaitPromise=True)
            devtools.call("Page.reload")
            first_frame(devtools, "on a reload")
        host.shutdown()
        host.server_close()
        host = None
        devtools.call("Page.reload")
        return online, first_frame(devtools, "offline"), chain
    finally:
        browser.terminate()
        try:
            browser.wait(BROWSER_START_DEADLINE_S)
        except subprocess.TimeoutExpired:
            browser.kill()
        if host:
            host.shutdown()
            host.server_close()
        shutil.rmtree(profile, ignore_errors=True)


def spread(values):
    return "%d ms (%d-%d)" % (round(statistics.median(values)), round(min(values)), round(max(values)))


def main():
    if len(sys.argv) < 3 or not sys.argv[1].isdigit() or any("=" not in build for build in sys.argv[2:]):
        sys.exit(__doc__.split("\n\n")[-1])
    rounds = int(sys.argv[1])
    builds = [build.split("=", 1) for build in sys.argv[2:]]
    for label, folder in builds:
        if not os.path.isfile(os.path.join(folder, "index.html")):
            sys.exit("first_frame: %s: no index.html in %s" % (label, folder))
    scratch = tempfile.mkdtemp(prefix="first-frame-")
    times = {label: ([], []) for label, _ in builds}
    chains = {}
    try:
        for round_number in range(1, rounds + 1):
            for label, folder in builds:
                online, offline, chain = one_load(os.path.abspath(folder), scratch)
                times[label][0].append(online)
                times[label][1].append(offline)
                chains.setdefault(label, chain)
                print("round %d, %s: online %d ms, offline %d ms" % (round_number, label, online, offline), flush=True)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for label, _ in builds:
        print("\n%s, the requests of its first online load before its first frame (ms after the page's):" % label)
        for at, path in chains[label]:
            print("  %5d  %s" % (at, path))
    print("\nFirst frame at %d ms a round trip, medians of %d (lowest-highest):" % (ROUND_TRIP * 1000, rounds))
    print("| build | online | offline |\n|---|---|---|")
    for label, _ in builds:
        print("| %s | %s | %s |" % (label, spread(times[label][0]), spread(times[label][1])))


if __name__ == "__main__":
    main()
