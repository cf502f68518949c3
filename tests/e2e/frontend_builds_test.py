#!/usr/bin/env python3
"""Published front-end builds packed and run in the shell.

The libraries come from the npm registry at the versions pinned in tests/frontend/package.json
(installed by tools/install-deps.sh, never fetched here): a PDF library's ES-module build with
its module worker and WebAssembly decoders, a code editor's large AMD build with web workers
and an icon font, and a small app of our own built by vite at the start of the run. Each is
packed with velumbra-pack, started in the Linux shell on a virtual desktop, and judged by what
its page reports and by a screenshot of the window that must not be blank. The server's media
types are also fetched with curl from `velumbra-pack serve`, on Linux and (given a Windows
build) on http.sys under wine64.

usage: frontend_builds_test.py --linux-build DIR [--windows-build DIR --wine WINE] [NAME...]
"""
import argparse
import getpass
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from desktop import ReportServer, ShellProcess, VirtualDesktop  # noqa: E402
from run_e2e import path_hash, run_process  # noqa: E402

ROOT = Path(__file__).resolve().parents[2]
FRONTEND = ROOT / "tests" / "frontend"
MODULES = FRONTEND / "node_modules"
EXAMPLE_OPTIONS = ROOT / "examples" / "options.json"
ARGS = None  # filled in main()

# Extension, media type and a small body: the types that module scripts, WebAssembly, manifests
# and current media need, next to two of the older rows that must stay as they were.
SERVED_TYPES = [
    ("module.mjs", "application/javascript; charset=utf-8", b"export const a = 1;\n"),
    ("common.cjs", "application/javascript; charset=utf-8", b"module.exports = 1;\n"),
    ("add.wasm", "application/wasm", None),  # the example's module, built by wat2wasm
    ("app.js.map", "application/json; charset=utf-8", b'{"version":3,"sources":[]}'),
    ("site.webmanifest", "application/manifest+json; charset=utf-8", b'{"name":"x"}'),
    ("captions.vtt", "text/vtt; charset=utf-8", b"WEBVTT\n"),
    ("photo.avif", "image/avif", b"\0\0\0\x1cftypavif"),
    ("anim.apng", "image/apng", b"\x89PNG\r\n\x1a\n"),
    ("voice.opus", "audio/ogg", b"OggS"),
    ("voice.weba", "audio/webm", b"\x1a\x45\xdf\xa3"),
    ("event.ics", "text/calendar; charset=utf-8", b"BEGIN:VCALENDAR\r\n"),
    ("notes.md", "text/markdown; charset=utf-8", b"# Notes\n"),
    ("config.yaml", "application/yaml", b"a: 1\n"),
    ("script.js", "application/javascript; charset=utf-8", b"var a = 1;\n"),
    ("data.bin", "application/octet-stream", b"\0\1\2"),
]


def build_output():
    folder = Path(ARGS.linux_build) / "frontend"
    folder.mkdir(parents=True, exist_ok=True)
    return folder


def require_modules():
    if not (MODULES / ".package-lock.json").exists():
        raise AssertionError(f"{MODULES} is missing: run tools/install-deps.sh")


def wasm_module(target):
    run_process(["wat2wasm", str(ROOT / "examples" / "wasm" / "add.wat"), "-o", str(target)])


def sample_pdf():
    """One page: a text line in a standard font and a box filled with a CMYK colour."""
    content = (b"BT /F1 24 Tf 72 700 Td (Velumbra PDF check) Tj ET\n"
               b"0 1 1 0 k 72 400 200 100 re f\n")
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
               b"/Resources << /Font << /F1 5 0 R >> >> >>",
               b"<< /Length %d >>\nstream\n" % len(content) + content + b"endstream",
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    out = bytearray(b"%PDF-1.7\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


def webm_clip(target, seconds=10):
    """A VP8 clip with a key frame every second, so seeking has somewhere to land."""
    run_process(["gst-launch-1.0", "-q", "videotestsrc", f"num-buffers={seconds * 30}", "pattern=ball",
                 "!", "video/x-raw,width=160,height=120,framerate=30/1", "!", "vp8enc", "deadline=1",
                 "keyframe-max-dist=30", "!", "webmmux", "!", "filesink", f"location={target}"])


class FrontEndBuildTest(unittest.TestCase):
    """Shared: one virtual desktop for the class, a report server and a work folder per test."""

    @classmethod
    def setUpClass(cls):
        require_modules()
        cls.desktop = VirtualDesktop()

    @classmethod
    def tearDownClass(cls):
        cls.desktop.close()

    def setUp(self):
        self.work = Path(tempfile.mkdtemp(prefix="velumbra-frontend-"))
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)
        self.reports = ReportServer()
        self.addCleanup(self.reports.close)

    def write_report_script(self, folder):
        (folder / "report.js").write_text(
            "window.report = (name, value) => fetch('%s/report/' + name, "
            "{method: 'POST', body: JSON.stringify(value)});\n" % self.reports.origin,
            encoding="utf-8")

    def pack_and_run(self, content, title):
        """Packs the folder, starts it, returns the page's report and the window."""
        options = json.loads(EXAMPLE_OPTIONS.read_text(encoding="utf-8"))
        options.update({"EX_Title_String": title, "EX_Init_Width": 1200, "EX_init_Height": 860})
        options_path = self.work / "options.json"
        options_path.write_text(json.dumps(options), encoding="utf-8")
        packaged = self.work / "app"
        started = time.monotonic()
        run_process([str(Path(ARGS.linux_build) / "tools" / "velumbra-pack"), "pack", "--shell",
                     str(Path(ARGS.linux_build) / "app" / "velumbra"), "--content", str(content),
                     "--options", str(options_path), "--output", str(packaged)], timeout=300)
        packed = time.monotonic()
        shell = ShellProcess(self.desktop, packaged, self.work / "appdata")
        self.addCleanup(shell.end)
        result = json.loads(self.reports.next_report("result", timeout=180))
        reported = time.monotonic()
        window = shell.wait_until_loaded(title)
        print(f"\n  {title}: {packaged.stat().st_size / 1e6:.1f} MB packed in {packed - started:.1f} s, "
              f"page reported {reported - packed:.1f} s after start: {json.dumps(result)}",
              file=sys.stderr)
        return result, window

    def assert_painted(self, window, name):
        """The window below its title bar shows more than a blank page's few colours; the
        screenshot is kept for a look."""
        screenshot = build_output() / f"{name}.png"

        def colours():
            self.desktop.run(["import", "-window", str(window), str(screenshot)])
            return int(self.desktop.run(["convert", str(screenshot), "-gravity", "south", "-crop",
                                         "100%x93%+0+0", "+repage", "-format", "%k", "info:"]))
        self.desktop.wait_for(lambda: colours() > 16, 60, f"{name} to be painted")


class PublishedBuildsTest(FrontEndBuildTest):
    def test_pdf_library_es_modules_module_worker_and_wasm(self):
        content = self.work / "pdf"
        shutil.copytree(FRONTEND / "pdf-viewer", content)
        library = MODULES / "pdfjs-dist"
        for folder in ["build", "wasm", "standard_fonts", "cmaps", "iccs"]:
            shutil.copytree(library / folder, content / "pdfjs-dist" / folder)
        (content / "docs").mkdir()
        (content / "docs" / "sample.pdf").write_bytes(sample_pdf())
        self.write_report_script(content)

        result, window = self.pack_and_run(content, "PDF viewer")
        pinned = json.loads((library / "package.json").read_text())["version"]
        self.assertEqual(result.get("version"), pinned, result)  # the .mjs modules ran
        self.assertEqual(result["pages"], 1)
        self.assertEqual(result["text"], "Velumbra PDF check")  # parsed in the module worker
        red, green, blue, alpha = result["boxPixel"]  # CMYK 0 1 1 0 is a strong red
        self.assertGreater(red, 180, result)
        self.assertLess(max(green, blue), 90, result)
        self.assertEqual(alpha, 255)
        for name, count in result["wasmExports"].items():
            self.assertGreater(count, 0, name)  # streamed compiles accept only application/wasm
        self.assert_painted(window, "pdf-viewer")

    def test_code_editor_amd_build_with_workers_and_icon_font(self):
        content = self.work / "editor"
        shutil.copytree(FRONTEND / "code-editor", content)
        shutil.copytree(MODULES / "monaco-editor" / "min", content / "monaco-editor" / "min")
        self.write_report_script(content)

        result, window = self.pack_and_run(content, "Code editor")
        self.assertNotIn("error", result)
        self.assertEqual(result["lines"], 4)
        self.assertEqual(result["markerLine"], 4)  # the syntax error, found by the worker
        self.assertGreater(result["tokenClasses"], 2)  # coloured by the tokenizer
        self.assertEqual(result["iconFont"], ["codicon loaded"])
        self.assert_painted(window, "code-editor")

    def test_app_built_by_vite(self):
        public = self.work / "public"
        shutil.copytree(FRONTEND / "bundled-app" / "public", public)
        (public / "wasm").mkdir()
        wasm_module(public / "wasm" / "add.wasm")
        (public / "media").mkdir()
        webm_clip(public / "media" / "clip.webm")
        content = self.work / "dist"
        run_process(["node", str(MODULES / "vite" / "bin" / "vite.js"), "build",
                     str(FRONTEND / "bundled-app"), "--outDir", str(content), "--emptyOutDir"],
                    env=dict(os.environ, VELUMBRA_PUBLIC_DIR=str(public)), timeout=300)
        self.write_report_script(content)

        result, window = self.pack_and_run(content, "Bundled app")
        hashed = r"[\w-]{8}"
        self.assertRegex(result["hashed chunk"], rf"^assets/index-{hashed}\.js$")
        self.assertEqual(result["dynamic import"], "loaded by import()")
        self.assertEqual(result["module worker"]["sum"], 10)
        self.assertEqual(result["module worker"]["greeting"], "loaded by import()")
        self.assertRegex(result["module worker"]["name"], rf"^assets/sum\.worker-{hashed}\.js$")
        self.assertEqual(result["stylesheets"], {"imported": "rgb(12, 34, 56)", "image": "img/dot.svg 16x16",
                                                 "bundled": "rgb(238, 243, 251)"})
        self.assertEqual(result["web font"]["faces"], ["Inter loaded"])
        self.assertRegex(" ".join(result["web font"]["files"]),
                         rf"assets/inter-latin-400-normal-{hashed}\.woff2")
        self.assertEqual(result["fetch json"], {"type": "application/json; charset=utf-8", "body": {
            "name": "bundled-app", "features": ["fetch", "json"], "version": 3}})
        self.assertEqual(result["plain mjs"], "plain .mjs module")
        self.assertEqual(result["web manifest"],
                         {"type": "application/manifest+json; charset=utf-8", "body": "Bundled"})
        self.assertEqual(result["source map"], {"type": "application/json; charset=utf-8", "body": 3})
        self.assertEqual(result["streaming wasm"], 42)
        self.assertEqual(result["video seeking"], {"duration": 10, "position": 7.5})
        self.assertRegex(result["service worker"]["scope"], r"^/Velumbra/\d{18,19}/$")
        self.assertEqual(result["service worker"]["answer"], "pong from the service worker")
        self.assert_painted(window, "bundled-app")


class ServedTypesTest(unittest.TestCase):
    """The media types as curl sees them from `velumbra-pack serve`."""

    def setUp(self):
        self.work = Path(tempfile.mkdtemp(prefix="velumbra-types-"))
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)
        self.content = self.work / "content"
        (self.content / "nested" / "deeper").mkdir(parents=True)
        (self.content / "index.html").write_text("<!doctype html><title>types</title>", encoding="utf-8")
        self.bodies = {}
        for name, _, body in SERVED_TYPES:
            target = self.content / "nested" / "deeper" / name
            if body is None:
                wasm_module(target)
            else:
                target.write_bytes(body)
            self.bodies[name] = target.read_bytes()

    def pack(self, shell, name):
        options = self.work / "options.json"
        options.write_text(EXAMPLE_OPTIONS.read_text(encoding="utf-8"), encoding="utf-8")
        output = self.work / name
        output.parent.mkdir(parents=True, exist_ok=True)
        run_process([str(Path(ARGS.linux_build) / "tools" / "velumbra-pack"), "pack", "--shell",
                     str(shell), "--content", str(self.content), "--options", str(options),
                     "--output", str(output)])
        return output

    def check_types(self, start_url):
        base = start_url[: -len("index.html")]
        for name, media_type, _ in SERVED_TYPES:
            with self.subTest(entry=name):
                out = self.work / "body.bin"
                head = run_process(["curl", "-sS", "-m", "30", "-D", "-", "-o", str(out),
                                    base + "nested/deeper/" + name]).stdout
                self.assertRegex(head, r"^HTTP/\S+ 200")
                fields = dict((n.strip().lower(), v.strip()) for n, _, v in
                              (line.partition(":") for line in head.splitlines()[1:] if ":" in line))
                self.assertEqual(fields.get("content-type"), media_type)
                self.assertEqual(out.read_bytes(), self.bodies[name])

    def serve(self, command, env=None):
        server = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  start_new_session=True, text=True, env=env)
        self.addCleanup(self.stop, server)
        return server.stdout.readline().strip()

    @staticmethod
    def stop(server):
        if server.poll() is None:
            os.killpg(server.pid, signal.SIGKILL)
        server.wait()
        server.stdout.close()
        server.stderr.close()

    def test_linux_server_answers_the_types(self):
        packaged = self.pack(Path(ARGS.linux_build) / "app" / "velumbra", "app")
        start_url = self.serve([str(Path(ARGS.linux_build) / "tools" / "velumbra-pack"), "serve",
                                str(packaged)], env=dict(os.environ, APPDATA=str(self.work / "appdata")))
        self.assertRegex(start_url, r"^http://localhost:\d+/Velumbra/\d{18,19}/index\.html$")
        self.check_types(start_url)

    def test_http_sys_answers_the_types_under_wine(self):
        if not ARGS.windows_build:
            self.skipTest("no Windows build given")
        packaged = self.pack(Path(ARGS.windows_build) / "app" / "velumbra.exe", "serve/app.exe")
        prefix = Path(os.environ.get("WINEPREFIX", Path.home() / ".wine"))
        data = (prefix / "drive_c" / "users" / getpass.getuser() / "AppData" / "Roaming" /
                path_hash("Z:" + str(packaged.parent).replace("/", "\\") + "\\"))
        self.addCleanup(shutil.rmtree, data, ignore_errors=True)
        port = 28000 + os.getpid() % 10000
        start_url = self.serve([ARGS.wine, str(Path(ARGS.windows_build) / "tools" / "velumbra-pack.exe"),
                                "serve", "Z:" + str(packaged).replace("/", "\\"), "--port", str(port)])
        self.assertRegex(start_url, rf"^http://localhost:{port}/Velumbra/\d{{18,19}}/index\.html$")
        self.check_types(start_url)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--linux-build", required=True)
    parser.add_argument("--windows-build")
    parser.add_argument("--wine", default="/usr/lib/wine/wine64")
    ARGS, rest = parser.parse_known_args()
    ARGS.linux_build = str(Path(ARGS.linux_build).resolve())
    loader = unittest.defaultTestLoader
    suite = unittest.TestSuite([loader.loadTestsFromTestCase(ServedTypesTest),
                                loader.loadTestsFromTestCase(PublishedBuildsTest)])
    if rest:  # names given: run only the tests whose id contains one of them
        suite = unittest.TestSuite(test for group in suite for test in group
                                   if any(name in test.id() for name in rest))
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
