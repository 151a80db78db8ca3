#!/usr/bin/env python3
"""vesper-cli new and info end to end: exit statuses, the JSON fields."""
import json, os, struct, subprocess, sys, tempfile, unittest

CLI = sys.argv.pop(1)


def run(*args, home):
    return subprocess.run([CLI, "--home", home, *args], capture_output=True, text=True)


class NewAndInfo(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.home = self.tmp.name
        with open(os.path.join(self.home, "Vesper.ini"), "wb") as f:
            f.write(b"[ShowWindow]\r\nImagePath = /img\r\nMaxTimebar = 60\r\n")

    def tearDown(self):
        self.tmp.cleanup()

    def test_empty_project_round_trip(self):
        p = os.path.join(self.home, "e.vsr")
        r = run("new", "0", p, home=self.home)
        self.assertEqual((r.returncode, r.stdout), (0, ""))
        self.assertEqual(os.path.getsize(p), 68 + len("/img"))
        r = run("info", p, home=self.home)
        self.assertEqual(r.returncode, 0, r.stderr)
        info = json.loads(r.stdout)
        self.assertEqual(list(info)[:3], ["kind", "browseFolder", "current"])
        self.assertEqual(info["imagePath"], "/img")
        self.assertEqual(info["textColour"], 0xFFFFFF)
        self.assertEqual(info["items"], [])

    def test_entry_fields_and_latin1_bytes(self):
        def s(b):
            return bytes([len(b)]) + b
        doc = (struct.pack("<i", 2) + s(b"/p\xe9/") + struct.pack("<ii", 0, -1) + s(b"") * 6
               + struct.pack("<iii", -1, 10, 20) + s(b"w") + struct.pack("<IIIiiiiii", 1, 2, 3, 1, 1, 1, 1, 1, 7))
        item = (s(b"/d/") + s(b"f.jpg") + struct.pack("<iiii", 3, 4, 5, 6) + s(b'say "x"') + s(b"u")
                + struct.pack("<i4i2ii", 9, 1, 2, 3, 4, 8, 9, 1) + s(b"") + s(b"")
                + struct.pack("<iiiii", 1, 100, 90, 1, 2) + struct.pack("<d", 0.5)
                + struct.pack("<ii", 10, 20) + s(b"t") + s(b"a.jpg") + struct.pack("<i", 4) + s(b"_top"))
        p = os.path.join(self.home, "x.VSR")
        with open(p, "wb") as f:
            f.write(doc + item)
        r = run("info", p, home=self.home)
        self.assertEqual(r.returncode, 0, r.stderr)
        info = json.loads(r.stdout)
        self.assertEqual(info["browseFolder"], "/p\u00e9/")
        self.assertEqual(info["timeCycle"], 7)
        it = info["items"][0]
        self.assertEqual((it["text"], it["cell"], it["spare"], it["distortion"]), ('say "x"', [1, 2, 3, 4], [8, 9], 0.5))
        self.assertEqual(it["hotspots"], [{"x": 10, "y": 20, "title": "t", "target": "a.jpg", "link": 4, "frame": "_top"}])

    def test_odd_stored_values_still_give_valid_json(self):
        # A NaN distortion and bytes that only look like UTF-8 (an encoded
        # surrogate, an overlong form) must not break the JSON.
        def s(b):
            return bytes([len(b)]) + b
        doc = (struct.pack("<i", 0) + s(b"\xed\xa0\x80") + struct.pack("<ii", 0, -1) + s(b"") * 6
               + struct.pack("<iii", -1, 0, 0) + s(b"\xe0\x80\x80") + struct.pack("<IIIiiiiii", 0, 0, 0, 1, 1, 1, 1, 1, 0))
        item = (s(b"/d/") + s(b"f.jpg") + struct.pack("<iiii", 0, 0, 1, 1) + s(b"") + s(b"")
                + struct.pack("<i4i2ii", 0, 0, 0, 0, 0, 0, 0, 1) + s(b"") + s(b"")
                + struct.pack("<iiiii", 0, 100, 100, 0, 0) + struct.pack("<d", float("nan")))
        p = os.path.join(self.home, "odd.vsr")
        with open(p, "wb") as f:
            f.write(doc + item)
        r = subprocess.run([CLI, "--home", self.home, "info", p], capture_output=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        info = json.loads(r.stdout.decode("utf-8"))
        self.assertEqual(info["browseFolder"], "\u00ed\u00a0\u0080")
        self.assertEqual(info["imageName"], "\u00e0\u0080\u0080")
        self.assertIsNone(info["items"][0]["distortion"])

    def test_broken_picture_among_many_is_reported_once(self):
        bindir = os.path.dirname(os.path.abspath(CLI))
        good = os.path.join(bindir, "videoimage.jpg")
        bad = os.path.join(self.home, "bad.jpg")
        with open(bad, "wb") as f:
            f.write(b"\xff\xd8\xff\xe0garbage")
        p = os.path.join(self.home, "b.vsr")
        r = run("new", "banner", p, good, bad, good, home=self.home)
        self.assertEqual(r.returncode, 1)
        lines = r.stderr.splitlines()
        self.assertEqual(lines.count("The selected file path is invalid."), 1, r.stderr)
        # The reader's own message, the entry's, then which file it was.
        self.assertEqual(lines[1:], ["The selected file path is invalid.",
                                     "vesper-cli: %s: cannot be read as a picture" % bad], r.stderr)
        self.assertFalse(os.path.exists(p))

    def test_many_pictures_keep_order_and_sizes(self):
        # Pictures are decoded side by side; entries must still come out in
        # command-line order, each with its own picture's size.
        bindir = os.path.dirname(os.path.abspath(CLI))
        files = [os.path.join(bindir, n) for n in ("videoimage.jpg", "audioimage.jpg", "videoimage.jpg")]
        sizes = {}
        for f in set(files):
            one = os.path.join(self.home, "one.vsr")
            self.assertEqual(run("new", "banner", one, f, home=self.home).returncode, 0)
            item = json.loads(run("info", one, home=self.home).stdout)["items"][0]
            sizes[f] = (item["cx"], item["cy"])
        p = os.path.join(self.home, "many.vsr")
        r = run("new", "banner", p, "--time", "4", *files, home=self.home)
        self.assertEqual(r.returncode, 0, r.stderr)
        items = json.loads(run("info", p, home=self.home).stdout)["items"]
        self.assertEqual([(i["dir"] + i["file"], (i["cx"], i["cy"]), i["time"]) for i in items],
                         [(f, sizes[f], 4) for f in files])

    def test_failures_and_usage(self):
        bad = os.path.join(self.home, "bad.vsr")
        with open(bad, "wb") as f:
            f.write(b"\x00\x00")
        bad_bmp = os.path.join(self.home, "bad.bmp")
        with open(bad_bmp, "wb") as f:
            f.write(b"BM" + b"x" * 60)
        out_bmp = os.path.join(self.home, "out.bmp")
        missing_gif = os.path.join(self.home, "missing.gif")
        cases = [
            (("info", bad), 1, "Unexpected file format.\n"),
            (("info", os.path.join(self.home, "none.vsr")), 1, "Failed to open document.\n"),
            (("info", os.path.join(self.home, "p.txt")), 1,
             'You choosed an invalid project file.\nPlease choose a file whose extension is "vsr".\n'),
            (("new", "slideshow", os.path.join(self.home, "m.vsr"), os.path.join(self.home, "missing.jpg")), 1,
             "The selected file path is invalid.\nvesper-cli: %s: no such file\n" % os.path.join(self.home, "missing.jpg")),
            # The reader's own message alone; a silent reader gets a line of ours.
            (("image", bad_bmp, out_bmp), 1, "Read error 1\n"),
            (("image", missing_gif, out_bmp), 1, 'vesper-cli: cannot load the picture "%s"\n' % missing_gif),
            (("info",), 2, None),
            (("--home", "", "info", bad), 2, None),
            (("new", "carousel", "x.vsr"), 2, None),
            (("new", "banner", os.path.join(self.home, "m.vsr"), "--tme", "5"), 2, None),
            (("frobnicate",), 2, None),
        ]
        for args, status, err in cases:
            r = run(*args, home=self.home)
            self.assertEqual(r.returncode, status, args)
            if err is not None:
                self.assertEqual(r.stderr, err, args)
        self.assertFalse(os.path.exists(os.path.join(self.home, "m.vsr")))


if __name__ == "__main__":
    unittest.main()
