#!/usr/bin/env python3
"""A whole session through vesper-cli only: pictures and sounds into a slide
show, texts, links, sounds, colours and size by `edit`, a server by `server
set` (password on standard input), publishing to a pyftpdlib server on
127.0.0.1; hot spots on a panorama; refused values that must save nothing;
the lines the batch tool adds for a new user.

usage: test_authoring.py VESPER-CLI DATA-DIR PYFTPD-SCRIPT PYFTPD-PYTHON
"""
import json, math, os, re, shutil, stat, struct, subprocess, sys, tempfile, unittest, wave

CLI, DATA, PYFTPD, PYFTPD_PYTHON = sys.argv[1:5]
del sys.argv[1:5]

HAVE_PYFTPDLIB = subprocess.run([PYFTPD_PYTHON, "-c", "import pyftpdlib"], capture_output=True).returncode == 0


def write_bmp(path, w, h):
    row = (24 * w + 31) // 32 * 4
    data = b"".join(bytes((x * 7 % 256, y * 11 % 256, 90)) * 1 for y in range(h) for x in range(w))
    data = b"".join(data[y * w * 3:(y + 1) * w * 3] + b"\0" * (row - 3 * w) for y in range(h))
    with open(path, "wb") as f:
        f.write(struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54))
        f.write(struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 0, 0, 0, 0) + data)


def write_wav(path, tone):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(8000)
        w.writeframes(b"".join(struct.pack("<h", int(6000 * math.sin(i * tone))) for i in range(1600)))


def params(html):
    return dict(re.findall(r'<param name="?([^" >]+)"? value="([^"]*)">', html))


class Session(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        t = self.tmp.name
        self.home, self.pics, self.site = (os.path.join(t, n) for n in ("home", "pics", "ftp"))
        shutil.copytree(DATA, self.home, ignore=shutil.ignore_patterns("help", "CMakeLists.txt"))
        os.makedirs(self.pics)
        os.makedirs(os.path.join(self.site, "site"))
        self.env = dict(os.environ, TMPDIR=t)
        bmp = self.pic("shot.bmp")
        write_bmp(bmp, 40, 20)
        for n in ("a1.jpg", "a2.jpg", "a3.jpg"):
            self.ok("image", bmp, self.pic(n))
        write_wav(self.pic("one.wav"), 0.2)
        write_wav(self.pic("two.wav"), 0.3)
        write_wav(self.pic("bg.wav"), 0.1)
        self.server = None

    def tearDown(self):
        if self.server:
            self.server.terminate()
            self.server.wait()
        self.tmp.cleanup()

    def pic(self, name):
        return os.path.join(self.pics, name)

    def cli(self, *args, stdin=""):
        return subprocess.run([CLI, "--home", self.home, *args], capture_output=True, text=True,
                              env=self.env, input=stdin)

    def ok(self, *args, stdin=""):
        r = self.cli(*args, stdin=stdin)
        self.assertEqual(r.returncode, 0, "%s\n%s" % (args, r.stderr))
        return r

    def info(self, project):
        return json.loads(self.ok("info", project).stdout)

    def start_ftp(self):
        if not HAVE_PYFTPDLIB:
            self.skipTest("python3-pyftpdlib is not installed")
        self.server = subprocess.Popen([PYFTPD_PYTHON, PYFTPD, self.site], stdout=subprocess.PIPE, text=True)
        return int(self.server.stdout.readline())

    def slide_show(self):
        p = self.pic("show.vsr")
        self.ok("new", "slideshow", p, "--time", "4", self.pic("a1.jpg"), self.pic("a2.jpg"), self.pic("a3.jpg"))
        return p

    def test_slide_show_from_pictures_to_the_published_page(self):
        p = self.slide_show()
        self.ok("convert", self.pic("two.wav"), self.pic("two.gsm"))
        self.ok("edit", p, "--entry", "1", "--text", "Hello", "--url", "example.com/one", "--sound", self.pic("one.wav"))
        self.ok("edit", p, "--entry", "2", "--text", "Second", "--url", "https://example.org/two",
                "--sound", self.pic("two.gsm"))
        self.ok("edit", p, "--background-sound", self.pic("bg.wav"), "--text-colour", "#FF8000",
                "--background-colour", "#102030", "--ad-colour", "#000010", "--size", "320x240")
        # A time beyond the settings' range (1 to 60) is stored as the page plays it.
        r = self.ok("edit", p, "--entry", "3", "--time", "90")
        self.assertIn("outside the settings' range 1 to 60; 60 is stored", r.stderr)

        info = self.info(p)
        self.assertEqual((info["textColour"], info["backColour"], info["adColour"]), (0x0080FF, 0x302010, 0x100000))
        self.assertEqual((info["appletWidth"], info["appletHeight"], info["bgAudioFile"]), (320, 240, "bg.wav"))
        self.assertEqual([(i["text"], i["url"], i["audioDir"] + i["audioFile"], i["time"]) for i in info["items"]],
                         [("Hello", "example.com/one", self.pic("one.wav"), 4),
                          ("Second", "https://example.org/two", self.pic("two.gsm"), 4),
                          ("", "", "", 60)])

        port = self.start_ftp()
        self.ok("server", "set", "Web", "Box", "--url", "www.example.com/~ann", "--root", "/site/", "--user", "bob",
                "--password-stdin", "--ftp-host", "127.0.0.1", "--ftp-port", str(port), stdin="secret\n")
        self.ok("server", "use", "slideshow", "Web", "Box")
        listed = self.ok("server", "list").stdout
        self.assertEqual(listed.splitlines(), ["Home/Main ", "Web/Box www.example.com/~ann"])
        category = os.path.join(self.home, "Category.ini")
        with open(category, "rb") as f:
            stored = f.read()
        self.assertNotIn(b"secret", stored)
        self.assertEqual(stat.S_IMODE(os.stat(category).st_mode), 0o600)

        r = self.cli("publish", p)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "", ""))
        sent = sorted(os.path.relpath(os.path.join(d, f), self.site) for d, _, fs in os.walk(self.site) for f in fs)
        images = "site/slideshow/images/"
        self.assertEqual(sent, sorted([images + n for n in ("a1.jpg", "a2.jpg", "a3.jpg", "a1.gsm", "a2.gsm", "bg.gsm")]
                                      + ["site/slideshow/slideshow.html", "site/vespernet/vslidea.CAB",
                                         "site/vespernet/vslidea.jar"]))
        for sent_name, local in (("a1.gsm", "one.gsm"), ("a2.gsm", "two.gsm"), ("a1.jpg", "a1.jpg")):
            with open(os.path.join(self.site, images + sent_name), "rb") as a, open(self.pic(local), "rb") as b:
                self.assertEqual(a.read(), b.read(), sent_name)
        with open(os.path.join(self.site, "site/slideshow/slideshow.html"), encoding="utf-8") as f:
            html = f.read()
        self.assertIn('width="320" height="240" archive="/~ann/vespernet/vslidea.jar"', html)
        got = params(html)
        want = {"path": "/~ann/slideshow/images", "image": "a", "color": "#FF8000", "background": "#102030",
                "adBack": "#000010", "entire_audio": "bg.gsm", "numtitle": "3", "endtime0": "4", "endtime2": "60",
                "text0": "Hello", "text1": "Second", "url0": "http://example.com/one",
                "url1": "https://example.org/two"}
        self.assertEqual({k: got.get(k) for k in want}, want)
        with open(category, "rb") as f:
            self.assertEqual(f.read(), stored)  # publishing only reads the server store

        # Again with --yes: one line says what the answer means.
        r = self.cli("publish", p, "--yes")
        self.assertEqual((r.returncode, r.stderr), (0, "Overwriting 9 files that exist on the server.\n"))

    def test_panorama_hot_spots_reach_its_page(self):
        p = self.pic("pan.vsr")
        self.ok("new", "panorama", p, self.pic("a1.jpg"), self.pic("a2.jpg"))
        self.ok("hotspot", p, "add", "5", "6", "url", "example.com", "--title", "Home", "--frame", "_top")
        # Beyond the 40 x 20 picture: kept on its edge.
        self.ok("hotspot", p, "add", "500", "-7", "image", "a2.jpg", "--title", "Next")
        info = self.info(p)
        self.assertEqual(info["viewItem"], 0)
        self.assertEqual(info["items"][0]["hotspots"], [
            {"x": 5, "y": 6, "title": "Home", "target": "http://example.com", "link": 4, "frame": "_top"},
            {"x": 40, "y": 0, "title": "Next", "target": "a2.jpg", "link": 1, "frame": ""}])
        page = self.ok("page", p).stdout.strip()
        with open(page, encoding="utf-8") as f:
            got = params(f.read())
        self.assertEqual({k: v for k, v in got.items() if k.startswith("a1.jpg-") or k == "target"},
                         {"a1.jpg-x0": "5", "a1.jpg-y0": "6", "a1.jpg-s0": "Home", "a1.jpg-u0": "url:http://example.com",
                          "target": "_top", "a1.jpg-x1": "40", "a1.jpg-y1": "0", "a1.jpg-s1": "Next",
                          "a1.jpg-u1": "image:a2.jpg"})

        # The file format has no room for a popup's size: said, not hidden.
        r = self.ok("hotspot", p, "add", "2", "3", "urlpp", "page.html", "--popup", "300x200")
        self.assertEqual(r.stderr, "vesper-cli: the project file keeps no popup size: pages made from the "
                                   "saved project give the popup window 0 x 0\n")
        self.assertEqual(self.info(p)["items"][0]["hotspots"][2]["target"], "http://page.html")
        self.ok("hotspot", p, "remove", "3")
        self.ok("hotspot", p, "remove", "1")
        self.assertEqual([h["title"] for h in self.info(p)["items"][0]["hotspots"]], ["Next"])
        with open(p, "rb") as f:
            before = f.read()
        for args, status in ((("remove", "2"), 1), (("add", "1", "1", "ftp", "x"), 2),
                             (("add", "1", "1", "image", "x", "--frame", "_top"), 2), (("add", "x", "1", "url", "u"), 1)):
            self.assertEqual(self.cli("hotspot", p, *args).returncode, status, args)
        show = self.slide_show()
        r = self.cli("hotspot", show, "add", "1", "1", "url", "x")
        self.assertEqual(r.returncode, 1)
        with open(p, "rb") as f:
            self.assertEqual(f.read(), before)

    def test_refused_values_save_nothing(self):
        show = self.slide_show()
        banner = self.pic("banner.vsr")
        self.ok("new", "banner", banner, self.pic("a1.jpg"))
        missing = self.pic("missing.wav")
        cases = [  # project, options, exit status, first line of standard error
            (show, ("--entry", "1", "--time", "soon"), 1, "Please enter an integer."),
            (show, ("--size", "320x"), 1, "Please enter an integer."),
            (show, ("--size", "-5x10"), 1, "Please enter a number between 0 and 32767."),
            (show, ("--cycle", "3", "--entry", "1", "--time", "x"), 1, "Please enter an integer."),
            (show, ("--show-text", "off", "--entry", "1", "--sound", missing), 1, "The selected file path is invalid."),
            (show, ("--entry", "1", "--sound", self.pic("a2.jpg")), 1, "The selected file path is invalid."),
            (show, ("--entry", "4", "--text", "x"), 1, "vesper-cli: the project has no entry 4 (entries are 1 to 3)"),
            (show, ("--image-name", "../up"), 1, None),
            (show, ("--entry", "1", "--text", "two\nlines"), 1, "vesper-cli: --text and --url take one line of text each"),
            (banner, ("--vcr", "on"), 1, "vesper-cli: --vcr does not apply to a banner project"),
            (banner, ("--text-colour", "#000000"), 1, None),
            (banner, ("--background-sound", self.pic("bg.wav")), 1, None),
            (show, ("--text", "x"), 2, None),
            (show, ("--vcr", "maybe"), 2, None),
            (show, ("--ad-colour", "red"), 2, None),
            (show, ("--size", "300"), 2, None),
            (show, ("--entry",), 2, None),
            (show, ("--bogus", "1"), 2, None),
        ]
        files = {}
        for p in (show, banner):
            with open(p, "rb") as f:
                files[p] = f.read()
        listing = sorted(os.listdir(self.pics))
        for project, options, status, first in cases:
            r = self.cli("edit", project, *options)
            self.assertEqual(r.returncode, status, (options, r.stderr))
            if first is not None:
                self.assertEqual(r.stderr.splitlines()[0], first, options)
            with open(project, "rb") as f:
                self.assertEqual(f.read(), files[project], options)
        self.assertEqual(sorted(os.listdir(self.pics)), listing)

    def test_server_store_checks_everything_before_writing(self):
        vesper_ini, category = (os.path.join(self.home, n) for n in ("Vesper.ini", "Category.ini"))
        base = ("--url", "www.example.com", "--root", "/site", "--user", "bob")
        self.ok("server", "set", "Web", "Box", *base, "--ftp-port", "2121", "--tls", "explicit",
                "--password-stdin", stdin="secret\n")

        def snapshot():
            out = []
            for path in (vesper_ini, category):
                with open(path, "rb") as f:
                    out.append(f.read())
            return out
        before = snapshot()
        cases = [  # arguments, standard input, exit status
            (("set", "A:B", "Box", *base), "", 1),
            (("set", "Web", "x=y", *base), "", 1),
            (("set", "Web", "Box", "--url", "a\nb", "--root", "/", "--user", "u"), "", 1),
            (("set", "Web", "Box", *base, "--password-stdin"), "", 1),
            (("set", "Web", "Box", *base, "--password-stdin"), "bad\rword\n", 1),
            (("set", "Web", "Box", *base, "--ftp-port", "70000"), "", 1),
            (("set", "Web", "Box", *base, "--ssh-key", self.pic("none.key")), "", 1),
            (("set", "Web", "Box", *base, "--tls", "maybe"), "", 2),
            (("set", "Web", "Box", "--url", "u", "--root", "/"), "", 2),
            (("set", "Web", "Box", *base, "--password", "secret"), "", 2),
            (("remove", "Web", "Nope"), "", 1),
            (("use", "slideshow", "Web", "Nope"), "", 1),
            (("use", "carousel", "Web", "Box"), "", 2),
            (("list", "x"), "", 2),
        ]
        for args, stdin, status in cases:
            r = self.cli("server", *args, stdin=stdin)
            self.assertEqual(r.returncode, status, (args, r.stderr))
            self.assertEqual(snapshot(), before, args)

        # Changing a server keeps what was not given (the password here).
        self.ok("server", "set", "Web", "Box", "--url", "www.example.org", "--root", "/site", "--user", "ann")
        with open(category, "rb") as f:
            section = f.read().decode("latin-1")
        self.assertIn("Passwd = " + "".join(chr(ord(c) - 3) for c in "secret") + "\r\n", section)
        self.assertIn("FtpPort = 2121\r\n", section)
        self.assertIn("Web/Box www.example.org", self.ok("server", "list").stdout)
        # Removed with its group; set up again, it starts from nothing.
        self.ok("server", "remove", "Web", "Box")
        self.assertEqual(self.ok("server", "list").stdout, "Home/Main \n")
        self.ok("server", "set", "Web", "Box", *base)
        with open(category, "rb") as f:
            section = f.read().decode("latin-1").split("[Web-Box]")[1]
        self.assertNotIn("FtpPort", section)
        self.assertNotIn("FtpTls", section)
        self.assertIn("Passwd = \r\n", section)
        self.assertEqual(stat.S_IMODE(os.stat(category).st_mode), 0o600)

    def test_messages_for_a_new_user(self):
        show = self.pic("s.vsr")
        r = self.cli("new", "slideshow", show, self.pic("a1.jpg"), self.pic("one.wav"))
        self.assertEqual(r.returncode, 0)
        self.assertEqual(r.stderr.splitlines(), [
            "vesper-cli: %s was not added: a slide show takes a sound per picture; give it to an entry with"
            % self.pic("one.wav"),
            "  vesper-cli edit %s --entry 1 --sound %s" % (show, self.pic("one.wav"))])
        r = self.cli("new", "motion", self.pic("m.vsr"), self.pic("one.wav"), self.pic("a1.jpg"))
        self.assertIn("--background-sound", r.stderr)

        r = self.cli("new", "banner", self.pic("b.vsr"), self.pic("a1.jpg"), self.pic("a2.gif"))
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr.splitlines(), [
            "File types does not match!",
            "vesper-cli: %s: the project's first picture is a1.jpg, and all its pictures must be JPEG pictures"
            % self.pic("a2.gif")])

        # A picture gone since the project was made: the edit still goes through.
        gone = self.pic("gone.jpg")
        shutil.copy(self.pic("a2.jpg"), gone)
        moved = self.pic("moved.vsr")
        self.ok("new", "slideshow", moved, self.pic("a1.jpg"), gone)
        os.remove(gone)
        r = self.cli("edit", moved, "--entry", "1", "--text", "still here")
        self.assertEqual((r.returncode, r.stderr.splitlines()), (0, [
            "The selected file path is invalid.", "vesper-cli: entry 2: %s: no such file" % gone]))
        self.assertEqual(self.info(moved)["items"][0]["text"], "still here")

        # Publishing to the shipped server entry, which has no account yet.
        r = self.cli("publish", show)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr.splitlines(), [
            "Userid or password does not exist. Server Login Failure.",
            'vesper-cli: slideshow pages go to server "Main" of group "Home", which has no user or password'
            " stored; set them with",
            "  vesper-cli server set Home Main --url URL --root PATH --user NAME --password-stdin"])

        # A kind that names no server at all.
        vesper_ini = os.path.join(self.home, "Vesper.ini")
        with open(vesper_ini, "rb") as f:
            settings = f.read()
        with open(vesper_ini, "wb") as f:
            f.write(settings.replace(b"Group = Home", b"Group = "))
        r = self.cli("publish", show)
        self.assertEqual(r.stderr.splitlines()[1:], [
            "vesper-cli: slideshow pages have no server chosen; set one up and choose it with",
            "  vesper-cli server set GROUP SERVER --url URL --root PATH --user NAME --password-stdin",
            "  vesper-cli server use slideshow GROUP SERVER"])

        r = self.cli("convert", self.pic("one.wav"), self.pic("one.au"))
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr.splitlines()[-1],
                         "vesper-cli: an AU file is written only from an AU source; save as .wav or .gsm instead")


if __name__ == "__main__":
    unittest.main()
