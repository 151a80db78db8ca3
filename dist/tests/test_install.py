#!/usr/bin/env python3
"""`cmake --install` into a DESTDIR, the prefix made read-only, and the
installed vesper-cli run with a fresh home: it must work from a per-user
program folder (mode 0700, filled once from share/vesper/, the user's changes
kept) and never write into the installation."""
import os, shutil, stat, subprocess, sys, tempfile, unittest

CMAKE = sys.argv.pop(1)
BUILD = sys.argv.pop(1)
VERSION_LINE_PREFIX = "vesper-cli (Vesper) "


def tree(root):
    """Every path below root with its kind, size and modification time."""
    out = {}
    for dirpath, dirs, files in os.walk(root):
        for name in dirs + files:
            p = os.path.join(dirpath, name)
            st = os.lstat(p)
            out[os.path.relpath(p, root)] = (stat.S_IFMT(st.st_mode), st.st_size, st.st_mtime_ns)
    return out


def files_below(root):
    return sorted(os.path.relpath(os.path.join(d, f), root) for d, _, fs in os.walk(root) for f in fs)


class InstalledProgram(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="vesper-install-")
        cls.dest = os.path.join(cls.tmp, "dest")
        r = subprocess.run([CMAKE, "--install", BUILD, "--prefix", "/usr"], capture_output=True, text=True,
                           env=dict(os.environ, DESTDIR=cls.dest))
        if r.returncode != 0:
            raise AssertionError("cmake --install failed:\n" + r.stdout + r.stderr)
        cls.usr = os.path.join(cls.dest, "usr")
        cls.share = os.path.join(cls.usr, "share", "vesper")
        # Read-only for everyone; root could still write, so the test also
        # compares the whole tree before and after.
        for dirpath, dirs, files in os.walk(cls.dest):
            for name in files:
                p = os.path.join(dirpath, name)
                if not os.path.islink(p):
                    os.chmod(p, os.stat(p).st_mode & ~0o222)
            os.chmod(dirpath, 0o555)
        cls.before = tree(cls.dest)

    @classmethod
    def tearDownClass(cls):
        for dirpath, dirs, _ in os.walk(cls.tmp):
            os.chmod(dirpath, 0o755)
        shutil.rmtree(cls.tmp)

    def setUp(self):
        self.home = tempfile.mkdtemp(dir=self.tmp, prefix="home-")
        self.env = {k: v for k, v in os.environ.items() if k not in ("VESPER_HOME", "XDG_DATA_HOME", "DISPLAY")}
        self.env.update(HOME=self.home, TMPDIR=os.path.join(self.home, "tmp"))
        os.mkdir(self.env["TMPDIR"])
        self.user_dir = os.path.join(self.home, ".local", "share", "vesper")
        self.pics = []
        for name in ("a.jpg", "b.jpg"):
            self.pics.append(os.path.join(self.home, name))
            shutil.copy(os.path.join(self.share, "audioimage.jpg"), self.pics[-1])

    def run_installed(self, program, *args):
        return subprocess.run([os.path.join(self.usr, "bin", program), *args], capture_output=True, text=True,
                              env=self.env, cwd=self.home, timeout=120)

    def test_layout(self):
        expected = [
            "bin/vesper", "bin/vesper-cli",
            "share/vesper/Vesper.ini", "share/vesper/Category.ini", "share/vesper/showwindow.sam",
            "share/vesper/vslide.jar", "share/vesper/audioimage.jpg", "share/vesper/intro.html",
            "share/vesper/help/index.html",
            "share/applications/vesper.desktop", "share/mime/packages/vesper.xml",
            "share/metainfo/org.vesperauthor.vesper.metainfo.xml",
            "share/icons/hicolor/scalable/apps/vesper.svg",
            "share/icons/hicolor/scalable/mimetypes/application-x-vesper-project.svg",
            "share/man/man1/vesper.1", "share/man/man1/vesper-cli.1",
        ]
        for rel in expected:
            self.assertTrue(os.path.isfile(os.path.join(self.usr, rel)), rel)
        libs = sorted(f for f in os.listdir(os.path.join(self.usr, "lib")) if f.startswith("libwarble.so"))
        self.assertIn("libwarble.so.1", libs)
        with open(os.path.join(self.usr, "share/man/man1/vesper-cli.1")) as f:
            self.assertIn('.TH "VESPER-CLI" "1"', f.read())

    def test_programs_find_their_library_beside_the_installation(self):
        for program in ("vesper", "vesper-cli"):
            r = subprocess.run(["readelf", "-d", os.path.join(self.usr, "bin", program)],
                               capture_output=True, text=True)
            self.assertIn("[$ORIGIN/../lib]", r.stdout, program)
        r = self.run_installed("vesper-cli", "--version")
        self.assertEqual((r.returncode, r.stdout.startswith(VERSION_LINE_PREFIX)), (0, True), r.stderr)
        r = self.run_installed("vesper", "--version")
        self.assertEqual((r.returncode, r.stdout.startswith("vesper (Vesper) ")), (0, True), r.stderr)
        r = self.run_installed("vesper-cli", "--help")
        self.assertEqual(r.returncode, 0)
        self.assertIn("Usage: vesper-cli", r.stdout)

    def test_new_page_preview_from_a_per_user_folder(self):
        project = os.path.join(self.home, "p.vsr")
        r = self.run_installed("vesper-cli", "new", "slideshow", project, "--time", "3", *self.pics)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(stat.S_IMODE(os.stat(self.user_dir).st_mode), 0o700)
        self.assertEqual(files_below(self.user_dir), files_below(self.share))
        with open(os.path.join(self.share, "Vesper.ini"), "rb") as f:
            installed_ini = f.read()
        with open(os.path.join(self.user_dir, "Vesper.ini"), "rb") as f:
            self.assertEqual(f.read(), installed_ini)

        r = self.run_installed("vesper-cli", "page", project)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.strip(), os.path.join(self.user_dir, "slideshow.html"))
        self.assertTrue(os.path.isfile(r.stdout.strip()))

        r = self.run_installed("vesper-cli", "preview", project, "--no-browser")
        self.assertEqual(r.returncode, 0, r.stderr)
        preview = r.stdout.strip()
        self.assertTrue(preview.startswith(self.env["TMPDIR"] + "/"), preview)
        self.assertTrue(os.path.isfile(preview))

        # The user's own settings survive the next start and are the ones used.
        ini = os.path.join(self.user_dir, "Vesper.ini")
        changed = installed_ini.replace(b"HTMLName = slideshow.html", b"HTMLName = harbour.html", 1)
        self.assertNotEqual(changed, installed_ini)
        with open(ini, "wb") as f:
            f.write(changed)
        r = self.run_installed("vesper-cli", "page", project)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.strip(), os.path.join(self.user_dir, "harbour.html"))
        with open(ini, "rb") as f:
            self.assertEqual(f.read(), changed)

        self.assertEqual(tree(self.dest), self.before, "the installation was written to")

    def test_xdg_data_home_and_vesper_home_name_the_folder(self):
        data = os.path.join(self.home, "data")
        self.env["XDG_DATA_HOME"] = data
        project = os.path.join(self.home, "e.vsr")
        self.assertEqual(self.run_installed("vesper-cli", "new", "banner", project, *self.pics).returncode, 0)
        r = self.run_installed("vesper-cli", "page", project)
        self.assertEqual(r.stdout.strip(), os.path.join(data, "vesper", "banner.html"), r.stderr)
        self.assertFalse(os.path.exists(self.user_dir))

        # $VESPER_HOME is taken as it is: nothing is copied into it.
        own = os.path.join(self.home, "own")
        os.mkdir(own)
        with open(os.path.join(own, "Vesper.ini"), "wb") as f:
            f.write(b"[VesperBanner]\r\nHTMLName = mine.html\r\n")
        self.env["VESPER_HOME"] = own
        r = self.run_installed("vesper-cli", "page", project)
        self.assertEqual(r.stdout.strip(), os.path.join(own, "mine.html"), r.stderr)
        self.assertFalse(os.path.exists(os.path.join(own, "Category.ini")))


if __name__ == "__main__":
    unittest.main()
