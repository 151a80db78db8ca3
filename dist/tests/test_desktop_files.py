#!/usr/bin/env python3
"""The desktop entry, the MIME type and the AppStream file: valid for the
freedesktop tools, and naming each other consistently."""
import configparser, os, subprocess, sys, tempfile, unittest
import xml.etree.ElementTree as ET

DIST = sys.argv.pop(1)
DESKTOP = os.path.join(DIST, "vesper.desktop")
MIME = os.path.join(DIST, "vesper.xml")
METAINFO = os.path.join(DIST, "org.vesperauthor.vesper.metainfo.xml")
MIME_NS = "{http://www.freedesktop.org/standards/shared-mime-info}"


def check(*cmd):
    r = subprocess.run(cmd, capture_output=True, text=True)
    return r.returncode, r.stdout + r.stderr


def desktop_entry():
    cp = configparser.ConfigParser(interpolation=None)
    cp.optionxform = str
    cp.read(DESKTOP, encoding="utf-8")
    return cp["Desktop Entry"]


class Validators(unittest.TestCase):
    def test_validators_accept_the_files(self):
        for cmd in (["desktop-file-validate", DESKTOP],
                    ["appstreamcli", "validate", "--no-net", METAINFO],
                    ["xmllint", "--noout", MIME],
                    ["xmllint", "--noout", os.path.join(DIST, "application-x-vesper-project.svg")]):
            with self.subTest(cmd=cmd[0]):
                rc, out = check(*cmd)
                self.assertEqual(rc, 0, out)
                self.assertNotIn("warning", out.lower(), out)

    def test_mime_database_maps_vsr_to_the_type_and_its_icon(self):
        with tempfile.TemporaryDirectory() as data:
            tmp = os.path.join(data, "mime")
            os.makedirs(os.path.join(tmp, "packages"))
            with open(MIME, "rb") as src, open(os.path.join(tmp, "packages", "vesper.xml"), "wb") as dst:
                dst.write(src.read())
            r = subprocess.run(["update-mime-database", tmp], capture_output=True, text=True,
                               env=dict(os.environ, XDG_DATA_DIRS=data))
            rc, out = r.returncode, r.stdout + r.stderr
            self.assertEqual((rc, out.strip()), (0, ""))
            with open(os.path.join(tmp, "globs2")) as f:
                self.assertIn(":application/x-vesper-project:*.vsr", f.read())
            with open(os.path.join(tmp, "icons")) as f:
                self.assertIn("application/x-vesper-project:application-x-vesper-project", f.read())


class Consistency(unittest.TestCase):
    def test_entry_opens_project_files_with_the_program(self):
        entry = desktop_entry()
        mime_type = ET.parse(MIME).getroot().find(MIME_NS + "mime-type").get("type")
        self.assertIn(mime_type, entry["MimeType"].split(";"))
        # %f: a double click hands the file to vesper, which passes it on to
        # a running instance.
        self.assertEqual(entry["Exec"].split()[0], "vesper")
        self.assertIn("%f", entry["Exec"].split())
        self.assertEqual(entry["Icon"], "vesper")

    def test_metainfo_names_the_entry_the_binaries_and_the_type(self):
        root = ET.parse(METAINFO).getroot()
        self.assertEqual(root.find("launchable").text, "vesper.desktop")
        self.assertEqual(root.find("id").text + ".metainfo.xml", os.path.basename(METAINFO))
        provides = root.find("provides")
        self.assertEqual(sorted(b.text for b in provides.findall("binary")), ["vesper", "vesper-cli"])
        self.assertEqual(provides.find("mediatype").text, "application/x-vesper-project")


if __name__ == "__main__":
    unittest.main()
