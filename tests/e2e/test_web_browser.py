"""The page at / in a real browser (headless Chromium through Selenium): the picture moves
while live and stands still after G, where it is pixel for pixel /snapshot.png, and the
state shows B's rate and A's progress as they happen."""
import base64
import io
import os
import re
import shutil
import unittest

from PIL import Image

from private_home import private_home
from tmux_driver import message_line, temp_dir, wait_until
from web_client import get, serve

CHROMIUM = shutil.which("chromium")
CHROMEDRIVER = shutil.which("chromedriver")
try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
except ImportError:
    webdriver = None

# The picture's grey levels as the page holds them, drawn into a canvas of its own size.
PIXELS = """
const picture = document.getElementById("picture");
if (!picture.complete || picture.naturalWidth === 0) return null;
const canvas = document.createElement("canvas");
canvas.width = picture.naturalWidth;
canvas.height = picture.naturalHeight;
const context = canvas.getContext("2d");
context.drawImage(picture, 0, 0);
const rgba = context.getImageData(0, 0, canvas.width, canvas.height).data;
let grey = "";
for (let i = 0; i < rgba.length; i += 4) grey += String.fromCharCode(rgba[i]);
return [canvas.width, canvas.height, btoa(grey)];
"""


@unittest.skipUnless(CHROMIUM and CHROMEDRIVER and webdriver,
                     "not installed: chromium, chromium-driver, python3-selenium")
class Page(unittest.TestCase):
    def setUp(self):
        self.root = temp_dir(self, "framegrab-browser-")
        (self.root / "capture").mkdir()
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--force-color-profile=srgb", f"--user-data-dir={self.root / 'profile'}"):
            options.add_argument(flag)
        if not os.geteuid():  # Chromium's sandbox will not start as root
            options.add_argument("--no-sandbox")
        # Chromium keeps crash reports and dconf settings in HOME and the XDG folders whatever
        # its profile folder: they go with the test's own.
        service = Service(CHROMEDRIVER, log_path=os.devnull,
                          env={**os.environ, **private_home(self.root / "home")})
        self.browser = webdriver.Chrome(service=service, options=options)
        self.addCleanup(self.browser.quit)

    def pixels(self):
        """The page's picture as grey bytes, once it has one."""
        shown = []
        wait_until(lambda: shown.append(self.browser.execute_script(PIXELS)) or shown[-1] is not None,
                   "the page to show a picture")
        width, height, grey = shown[-1]
        self.assertEqual((width, height), (512, 256))
        return base64.b64decode(grey)

    def text(self, element):
        return self.browser.find_element("id", element).text

    def wait_for_text(self, element, pattern):
        wait_until(lambda: re.search(pattern, self.text(element)), f"#{element} to match {pattern!r}", timeout=30)
        return self.text(element)

    def updates(self):
        return int(self.browser.execute_script("return document.body.dataset.updates || 0"))

    def test_the_page_follows_the_picture_and_the_work(self):
        s, port = serve(self, f"--drive=C:{self.root}")
        self.browser.get(f"http://127.0.0.1:{port}/")
        self.wait_for_text("signal", "^en direct$")
        first = self.pixels()
        wait_until(lambda: self.pixels() != first, "the live picture to change")

        s.keys("g")
        s.wait_for_text("Image figée")
        self.wait_for_text("signal", r"^figée \(G\)$")
        wait_until(lambda: "snapshot.png" in self.browser.execute_script(
            "return document.getElementById('picture').currentSrc"), "the page to show the frozen frame")
        frozen = self.pixels()
        seen = self.updates()
        wait_until(lambda: self.updates() >= seen + 4, "the page to look at the state four times more")
        self.assertEqual(self.pixels(), frozen, "frozen, the picture stands still")
        with Image.open(io.BytesIO(get(port, "/snapshot.png")[2])) as im:
            self.assertEqual(im.tobytes(), frozen, "the page shows the snapshot pixel for pixel")

        s.keys("g")
        self.wait_for_text("signal", "^en direct$")
        s.keys("b")
        self.wait_for_text("command", "^B — visualisation continue$")
        rate = self.wait_for_text("fps", r"^\d+,\d images/s$")
        # B cannot outrun the card's PAL timing; a loaded machine may keep it below.
        self.assertTrue(0 < float(rate.split()[0].replace(",", ".")) <= 28, rate)
        s.keys("x")
        self.wait_for_text("fps", "^—$")

        s.keys("a")
        s.wait_for_text("Entrer le nombre d'images a enregistrer")
        s.type("150")
        s.keys("Enter")
        s.wait_for_text("Entrer les 3 premieres lettres")
        s.type("web")
        s.keys("Enter")
        s.wait_for_text("[y/n]?")
        s.keys("y")
        self.wait_for_text("command", "^A — enregistrement d'une série$")
        self.wait_for_text("series", r"^image ([1-9]\d*) / 150, reste \d+ s$")
        s.wait_for(lambda r: "terminée" in message_line(r), timeout=60, what="the end of the series")
        self.wait_for_text("series", "^—$")
        self.wait_for_text("last-file", re.escape(str(self.root / "capture" / "web150.pcx")))


if __name__ == "__main__":
    unittest.main()
