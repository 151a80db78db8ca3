#!/usr/bin/env python3
"""vesper-cli preview and publish end to end: the preview folder, uploads to
a pyftpdlib server on 127.0.0.1, the existing-files question, exit statuses.

usage: test_publish_preview.py VESPER-CLI DATA-DIR PYFTPD-SCRIPT PYFTPD-PYTHON
"""
import os, pwd, shutil, signal, struct, subprocess, sys, tempfile, unittest, urllib.error, urllib.request

CLI, DATA, PYFTPD, PYFTPD_PYTHON = sys.argv[1:5]
del sys.argv[1:5]


def bmp(path, w=8, h=4):
    row = (24 * w + 31) // 32 * 4
    pixels = b"".join(bytes([x * 30 % 256, y * 60 % 256, 90]) * 1 for y in range(h) for x in range(w))
    data = b"".join(pixels[y * w * 3:(y + 1) * w * 3] + b"\0" * (row - 3 * w) for y in range(h))
    head = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 0, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(head + info + data)


class PreviewAndPublish(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        t = self.tmp.name
        self.home, self.site, self.temp = (os.path.join(t, n) for n in ("home", "ftp", "tmp"))
        shutil.copytree(DATA, self.home, ignore=shutil.ignore_patterns("help", "CMakeLists.txt"))
        os.makedirs(os.path.join(self.site, "site"))
        os.makedirs(self.temp)
        self.env = dict(os.environ, TMPDIR=self.temp)
        bmp(os.path.join(t, "walk1.bmp"))
        self.project = os.path.join(t, "p.vsr")
        r = self.run_cli("new", "slideshow", self.project, "--time", "5", os.path.join(t, "walk1.bmp"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.server = None

    def tearDown(self):
        if self.server:
            self.server.terminate()
            self.server.wait()
            self.server.stdout.close()
        self.tmp.cleanup()

    def run_cli(self, *args):
        return subprocess.run([CLI, "--home", self.home, *args], capture_output=True, text=True, env=self.env)

    def start_server(self, options=(), keys=""):
        self.server = subprocess.Popen([PYFTPD_PYTHON, PYFTPD, self.site, *options], stdout=subprocess.PIPE,
                                       text=True)
        port = int(self.server.stdout.readline())
        pw = "".join(chr((ord(c) - 3) % 256) for c in "secret")
        with open(os.path.join(self.home, "Category.ini"), "wb") as f:
            f.write(("[Home-Main]\r\nServerURL = www.example.com/~bob\r\nRootPath = /site/\r\nUserid = bob\r\n"
                     "Passwd = %s\r\nFtpHost = 127.0.0.1\r\nFtpPort = %d\r\n%s" % (pw, port, keys)).encode())

    def sent_files(self):
        return sorted(os.path.relpath(os.path.join(d, f), self.site)
                      for d, _, files in os.walk(self.site) for f in files)

    def test_preview_prints_the_page_beside_its_files(self):
        r = self.run_cli("preview", self.project, "--no-browser")
        self.assertEqual(r.returncode, 0, r.stderr)
        page = r.stdout.strip()
        self.assertTrue(page.startswith(self.temp) and page.endswith("/Test/vslide.html"), page)
        self.assertEqual(sorted(os.listdir(os.path.dirname(page))),
                         ["vslide.CAB", "vslide.html", "vslide.jar", "walk1.jpg"])
        self.assertEqual(self.run_cli("preview").returncode, 2)

    def test_preview_serve_serves_the_folder_until_interrupted(self):
        p = subprocess.Popen([CLI, "--home", self.home, "preview", self.project, "--no-browser", "--serve"],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=self.env)
        try:
            page = p.stdout.readline().strip()
            address = p.stdout.readline().strip()
            self.assertTrue(page.endswith("/Test/vslide.html"), page)
            self.assertRegex(address, r"^http://127\.0\.0\.1:\d+/[0-9a-f]{32}/vslide\.html$")
            opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
            with opener.open(address, timeout=10) as r:
                with open(page, "rb") as f:
                    self.assertEqual(r.read(), f.read())
            # a missing file, and the page without the address's own folder
            for missing in (address.rsplit("/", 1)[0] + "/nothing.gif", address.rsplit("/", 2)[0] + "/vslide.html"):
                with self.assertRaises(urllib.error.HTTPError) as e:
                    opener.open(missing, timeout=10)
                self.assertEqual(e.exception.code, 404, missing)
        finally:
            p.send_signal(signal.SIGINT)
            out, err = p.communicate(timeout=10)
        self.assertEqual((p.returncode, out, err), (0, "", ""))

    def test_publish_then_existing_files_need_yes(self):
        if subprocess.run([PYFTPD_PYTHON, "-c", "import pyftpdlib"], capture_output=True).returncode:
            self.skipTest("python3-pyftpdlib is not installed")
        self.start_server()
        r = self.run_cli("publish", self.project)
        self.assertEqual((r.returncode, r.stdout), (0, ""), r.stderr)
        self.assertEqual(self.sent_files(), ["site/slideshow/images/walk1.jpg", "site/slideshow/slideshow.html",
                                "site/vespernet/vslide.CAB", "site/vespernet/vslide.jar"])

        r = self.run_cli("publish", self.project)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr.splitlines(),
                         ["site/vespernet/vslide.jar", "site/vespernet/vslide.CAB",
                          "site/slideshow/images/walk1.jpg", "site/slideshow/slideshow.html",
                          "Do you want to overwrite them?"])
        self.assertEqual(self.run_cli("publish", self.project, "--yes").returncode, 0)
        self.assertEqual(self.run_cli("publish", self.project, "--bogus").returncode, 2)

    def test_pictures_gone_since_saving_are_reported_each(self):
        # Three pictures: one removed, one replaced by a folder, one kept (and
        # one unreadable when the test does not run as root).
        t = self.tmp.name
        names = ["a.jpg", "b.jpg", "c.jpg"] + (["d.jpg"] if os.geteuid() != 0 else [])
        for n in names:
            shutil.copy(os.path.join(DATA, "videoimage.jpg"), os.path.join(t, n))
        project = os.path.join(t, "gone.vsr")
        r = self.run_cli("new", "slideshow", project, "--time", "5", *(os.path.join(t, n) for n in names))
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        os.remove(os.path.join(t, "a.jpg"))
        os.remove(os.path.join(t, "c.jpg"))
        os.mkdir(os.path.join(t, "c.jpg"))
        if "d.jpg" in names:
            os.chmod(os.path.join(t, "d.jpg"), 0)
        invalid = ["The selected file path is invalid."] * (len(names) - 1)

        r = self.run_cli("page", project)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stderr.splitlines(), invalid)
        with open(r.stdout.strip(), encoding="latin-1") as f:
            self.assertIn("slideshow", f.read().lower())

        if subprocess.run([PYFTPD_PYTHON, "-c", "import pyftpdlib"], capture_output=True).returncode:
            self.skipTest("python3-pyftpdlib is not installed")
        self.start_server()
        r = self.run_cli("publish", project, "--yes")
        self.assertEqual(r.stderr.splitlines()[:len(invalid)], invalid, r.stderr)

    def test_publish_honours_the_connection_keys(self):
        if subprocess.run([PYFTPD_PYTHON, "-c", "import pyftpdlib, OpenSSL"], capture_output=True).returncode:
            self.skipTest("python3-pyftpdlib or python3-openssl is not installed")
        cert = os.path.join(os.path.dirname(PYFTPD), "tls", "self-signed.pem")
        fingerprint = ("17:37:4B:9B:C4:06:53:49:28:BF:5A:53:53:8B:84:1D:8C:38:4D:46:BD:91:FD:FE:19:7D:8A:16:76:"
                       "F9:9B:46")
        # Only the test authority is trusted, whatever the machine has.
        self.env["SSL_CERT_FILE"] = os.path.join(os.path.dirname(cert), "authority.pem")
        self.env["SSL_CERT_DIR"] = self.temp
        self.start_server(("--no-active", "--tls", "explicit", cert), "FtpPassive = 1\r\nFtpTls = explicit\r\n")
        r = self.run_cli("publish", self.project)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr.splitlines(), ["The server's certificate is not trusted.",
                                                 "self-signed certificate", "SHA-256: " + fingerprint])
        self.assertEqual(self.sent_files(), [])

        with open(os.path.join(self.home, "Category.ini"), "ab") as f:
            f.write(("FtpCertSha256 = %s\r\n" % fingerprint.lower()).encode())
        r = self.run_cli("publish", self.project)
        self.assertEqual((r.returncode, r.stdout), (0, ""), r.stderr)
        self.assertEqual(self.sent_files(), ["site/slideshow/images/walk1.jpg", "site/slideshow/slideshow.html",
                                             "site/vespernet/vslide.CAB", "site/vespernet/vslide.jar"])

        category = os.path.join(self.home, "Category.ini")
        with open(category, "rb") as f:
            text = f.read().replace(b"FtpPassive = 1", b"FtpPassive = on")
        with open(category, "wb") as f:
            f.write(text)
        r = self.run_cli("publish", self.project, "--yes")
        self.assertEqual(r.returncode, 1)
        self.assertIn("FtpPassive = on", r.stderr)

    def test_publish_over_sftp_reads_the_passphrase_from_the_environment(self):
        if not os.access("/usr/sbin/sshd", os.X_OK):
            self.skipTest("openssh-server is not installed")
        keys = os.path.join(self.tmp.name, "keys")
        os.makedirs(keys)
        self.server = subprocess.Popen([sys.executable, os.path.join(os.path.dirname(PYFTPD), "sshd_server.py"),
                                        keys], stdout=subprocess.PIPE, text=True)
        port = int(self.server.stdout.readline())
        with open(os.path.join(keys, "host_key.sha256")) as f:
            fingerprint = f.read()
        with open(os.path.join(self.home, "Category.ini"), "wb") as f:
            f.write(("[Home-Main]\r\nServerURL = www.example.com/~bob\r\nRootPath = %s/site/\r\nUserid = %s\r\n"
                     "FtpHost = 127.0.0.1\r\nFtpPort = %d\r\nProtocol = sftp\r\nSshKeyFile = %s\r\n"
                     "SshHostKeySha256 = %s\r\n" % (self.site, pwd.getpwuid(os.getuid()).pw_name, port,
                                                       os.path.join(keys, "client_key_pass"), fingerprint)).encode())
        self.env.pop("SSH_AUTH_SOCK", None)
        self.env.pop("VESPER_SSH_PASSPHRASE", None)
        r = self.run_cli("publish", self.project)
        self.assertEqual((r.returncode, r.stderr), (1, "The key file needs a passphrase.\n"))
        self.assertEqual(self.sent_files(), [])

        self.env["VESPER_SSH_PASSPHRASE"] = "open sesame"
        r = self.run_cli("publish", self.project)
        self.assertEqual((r.returncode, r.stdout), (0, ""), r.stderr)
        self.assertEqual(self.sent_files(), ["site/slideshow/images/walk1.jpg", "site/slideshow/slideshow.html",
                                             "site/vespernet/vslide.CAB", "site/vespernet/vslide.jar"])
        # The existing-files check sees them over SFTP too.
        r = self.run_cli("publish", self.project)
        self.assertEqual(r.returncode, 1)
        root = self.site.lstrip("/") + "/site/"
        self.assertEqual(r.stderr.splitlines(),
                         [root + "vespernet/vslide.jar", root + "vespernet/vslide.CAB",
                          root + "slideshow/images/walk1.jpg", root + "slideshow/slideshow.html",
                          "Do you want to overwrite them?"])


if __name__ == "__main__":
    unittest.main()
