"""The screens in English through the real binary in tmux at 80 x 25: every screen, prompt,
message line and the caption shows the English catalogue's text in the place the French
one has (same row, column and input position), nothing past its field; a French locale
shows the screens as they always were."""
import json
import re
import unittest

from po_catalogue import fill, translations
from private_locales import LOCALE_VARIABLES, make_locales
from tmux_driver import MAIN_SCREEN, Session, main_screen_shown, message_line, temp_dir, wait_until
from web_client import answers, free_port, get

EN = translations("en")
TITLE = "► Utilitaire d'acquisition 512*256*256 greyscale  - version 2.02 - 08/99. ◄"

# Where each screen's French texts stand: (column, row, source text, arguments).
MAIN = [
    (5, 5, "↔Visualisation 64 niveaux de gris (mode 13):"),
    (10, 6, "-(G)el simple sur le moniteur de controle."),
    (10, 7, "-(M)onocoup (1 seule image)."),
    (10, 8, "-(B)oucle (infinité d'images)."),
    (5, 10, "↔(A)cquisition et sauvegarde sur disque de n images (pas de visu). \n"),
    (5, 12, "↔Sauvegarde au format PCX:"),
    (10, 13, "-(U)ne image - unique ou premiere de la serie."),
    (5, 15, "↔(C)onfiguration du logiciel."),
    (5, 17, "↔(Q)uitte le logiciel."),
]
CONFIG = [
    (5, 5, "↔Configuration du logiciel :"),
    (8, 6, "-(A)dresse de base de la carte ISA en DECIMAL !"),
    (8, 7, "-(C)hemin d'accés au répertoire de sauvegarde des images."),
    (12, 8, " (défaut: C:/capture/)."),
    (5, 10, "↔(R)etour au menu principal sans sauvegarde."),
    (5, 12, "↔(S)auvegarde et retour au menu principal ."),
]


def frame(base=768, path="C:/capture/"):
    """What every screen shares, in English."""
    return [
        (2, 1, TITLE),
        (10, 2, "Adresse de base %d (DEC)", base),
        (10, 3, "Repertoire en cours : %s", path),
        (2, 21, "status :"),
        (1, 24, "► Commande :"),
    ]


def english(source, *args):
    return fill(EN[source], *args).rstrip("\n")


def rows_of(items):
    """25 rows with each item's English text at its French place, trailing blanks removed."""
    rows = [""] * 25
    for x, y, source, *args in items:
        text = english(source, *args)
        row = rows[y - 1].ljust(x - 1)
        rows[y - 1] = (row[:x - 1] + text + row[x - 1 + len(text):]).rstrip()
    return rows


def message_line_is(source, *args):
    expected = english(source, *args).rstrip()
    return lambda rows: message_line(rows).rstrip() == expected


class EnglishScreens(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.locales = make_locales(temp_dir() / "locales", "en_US.UTF-8", "fr_FR.UTF-8")

    def start(self, *args, lang="en_US.UTF-8", capture=True, **env):
        s = Session(self, "--preview=none", "--timing=instant", "--drive=C:.", *args, unset=LOCALE_VARIABLES,
                    env={**self.locales, "LANG": lang, **env})
        if capture:
            (s.work / "capture").mkdir()
        return s

    def see(self, s, rows, what, cursor=None):
        """Waits for exactly these rows, and the cursor where the French leaves it."""
        s.wait_for(lambda shown: shown == rows, what=what)
        if cursor:
            self.assertEqual(s.cursor(), cursor, what)

    def see_message(self, s, source, *args, cursor=None, screen=None):
        """The message on the message line alone, over the rest of `screen` as it was."""
        rows = s.wait_for(message_line_is(source, *args), what=repr(EN[source]))
        expected = (screen or rows_of(MAIN + frame()))[:]
        expected[20] = (expected[20].ljust(11) + english(source, *args)).rstrip()
        self.assertEqual(rows, expected, EN[source])
        if cursor:
            self.assertEqual(s.cursor(), cursor, EN[source])

    def test_main_screen_caption_and_quit(self):
        s = self.start()
        self.see(s, rows_of(MAIN + frame()), "the English main screen", cursor=(13, 24))
        self.assertEqual(s.pane_flag("pane_title"), "simulated card at 0x300, no video wait")
        s.keys("q")
        quit_rows = [""] * 25
        quit_rows[9] = " " * 11 + english("Désirez vous quitter le logiciel d'acquisition [y/n] ?")
        self.see(s, quit_rows, "the quit question", cursor=(16, 24))
        s.keys("n")
        self.see(s, rows_of(MAIN + frame()), "the main screen again", cursor=(13, 24))
        s.keys("Q", "y")
        self.assertEqual(s.wait_for_exit(), 0)

    def test_the_commands_messages_and_prompts(self):
        s = self.start()
        s.wait_for(lambda rows: rows == rows_of(MAIN + frame()), what="the main screen")
        s.keys("g")
        self.see_message(s, "Image figée  :  G = retour en mode normal.")
        s.keys("g")
        self.see_message(s, "Mode normal")
        s.keys("m")
        s.wait_for(lambda rows: not any(rows), what="the preview's blank screen")
        s.keys("x")
        self.see_message(s, "Visualisation terminée.")
        s.keys("b")
        s.wait_for(lambda rows: " frames/s" in s.pane_flag("pane_title"), what="B's rate in the caption")
        self.assertRegex(s.pane_flag("pane_title"), r"^simulated card at 0x300, no video wait · \d+\.\d frames/s$")
        s.keys("x")
        shown = re.escape(EN["Visualisation de %d images terminée."]).replace("%d", r"(\d+)")
        rows = s.wait_for(lambda r: re.fullmatch(shown, message_line(r).rstrip()), what="B's count")
        count = int(re.fullmatch(shown, message_line(rows).rstrip()).group(1))
        self.see_message(s, "Visualisation de %d images terminée.", count)

        s.keys("u")
        self.see_message(s, "Entrer les 3 premieres lettres du nom de l'image (ex: IMG):", cursor=(16, 24))
        s.type("abc")
        s.keys("Enter")
        self.see_message(s, "Enregistrement de l'image dans %s terminée.", "C:/capture/")
        self.assertTrue((s.work / "capture" / "abc001.pcx").is_file())

        s.keys("a")
        self.see_message(s, "Entrer le nombre d'images a enregistrer (défault=10 - max=999) :", cursor=(16, 24))
        s.type("2")
        s.keys("Enter")
        self.see_message(s, "Entrer les 3 premieres lettres du nom de l'image (ex: IMG):", cursor=(16, 24))
        s.type("ser")
        s.keys("Enter")
        self.see_message(s, "Enregistrement de %d images dans %s [y/n]?", 2, "C:/capture/", cursor=(16, 24))
        s.keys("n")
        # The notice runs on into row 22 and leaves the cursor there, as the French does.
        self.see_message(s, " Opération annulée part l'utilisateur...", cursor=(11, 22))
        s.keys("a")
        s.type("2")
        s.keys("Enter")
        s.type("ser")
        s.keys("Enter")
        s.wait_for(message_line_is("Enregistrement de %d images dans %s [y/n]?", 2, "C:/capture/"))
        s.keys("y")
        self.see_message(s, "Enregistrement de %d images dans %s terminée.", 2, "C:/capture/")
        self.assertTrue((s.work / "capture" / "ser002.pcx").is_file())
        self.assertRegex(s.pane_flag("pane_title"),
                         r"^simulated card at 0x300, no video wait · last file: .*/capture/ser002\.pcx$")

    def test_a_series_progress_in_the_caption(self):
        s = self.start("--timing=pal")
        s.wait_for(main_screen_shown_in_english, what="the main screen")
        s.keys("a")
        s.type("999")
        s.keys("Enter")
        s.type("lng")
        s.keys("Enter")
        s.wait_for(message_line_is("Enregistrement de %d images dans %s [y/n]?", 999, "C:/capture/"))
        s.keys("y")
        progress = re.escape(english("image %d / %d, reste %s", 0, 999, "LEFT")).replace("0", r"(\d+)", 1)
        progress = progress.replace("LEFT", r"(\d+ s|\d+ min \d\d s)")
        title = re.compile(r"^simulated card at 0x300, PAL 25 frames/s · " + progress)
        s.wait_for(lambda rows: title.match(s.pane_flag("pane_title")), timeout=30, what="the series' progress")

    def test_the_configuration_dialog(self):
        s = self.start()
        s.wait_for(main_screen_shown_in_english, what="the main screen")
        s.keys("c")
        self.see(s, rows_of(CONFIG + frame()), "the configuration screen", cursor=(13, 24))
        s.keys("a")
        rows = rows_of(CONFIG + frame())
        rows[20] = rows[20].ljust(11) + english("Entrer l'adresse de base de la carte en DECIMAL ! défaut=0x300=768")
        rows[21] = " " + english("-> 0x304=772, 0x308=776, 0x30C=780, 0x310=784, 0x314=788, 0x318=792, 0x31C=796")
        self.see(s, rows, "the base address prompt", cursor=(16, 24))
        s.type("772")
        s.keys("Enter")
        self.see(s, rows_of(CONFIG + frame(772)), "the new base address")
        s.keys("a")
        s.type("65535")
        s.keys("Enter")
        self.see_message(s, "Adresse refusée : les ports de la carte dépasseraient 0xFFFF.",
                         screen=rows_of(CONFIG + frame(772)))
        s.keys("c")
        self.see_message(s, "Entrer le chemin d'accés dans lequel les images seront sauvegardées (20 car max)",
                         screen=rows_of(CONFIG + frame(772)), cursor=(16, 24))
        s.type("D:/img/")
        s.keys("Enter")
        self.see(s, rows_of(CONFIG + frame(772, "D:/img/")), "the new directory")
        s.keys("r")
        self.see_message(s, "Revenir au menu principal sans sauvegarder les changements ? [y/n]",
                         screen=rows_of(CONFIG + frame(772, "D:/img/")), cursor=(16, 24))
        s.keys("n")
        self.see(s, rows_of(CONFIG + frame(772, "D:/img/")), "the dialog again")
        s.keys("s")
        self.see_message(s, "Sauvegarder les changements et revenir au menu principal  ? [y/n]",
                         screen=rows_of(CONFIG + frame(772, "D:/img/")), cursor=(16, 24))
        s.keys("y")
        self.see_message(s, "Menu principal.", screen=rows_of(MAIN + frame(772, "D:/img/")))

    def test_the_errors_messages(self):
        s = self.start(capture=False)
        s.wait_for(main_screen_shown_in_english, what="the main screen")
        s.keys("u")
        s.wait_for(message_line_is("Entrer les 3 premieres lettres du nom de l'image (ex: IMG):"))
        s.type("abc")
        s.keys("Enter")
        self.see_message(s, "Erreur d'écriture de %s : %s", "C:/capture/abc001.pcx", EN["répertoire introuvable"])
        self.start_series(s, 3)
        self.see_message(s, "%s : %s ; %d images enregistrées.", "C:/capture/abc001.pcx",
                         EN["répertoire introuvable"], 0)

        silent = self.start("--card=sim,fail-after=2")
        silent.wait_for(main_screen_shown_in_english, what="the main screen")
        self.start_series(silent, 3)
        self.see_message(silent, "Pas de réponse de la carte au port %d ; %d images enregistrées.", 769, 2)
        silent.keys("g")
        self.see_message(silent, "Pas de réponse de la carte au port %d : vérifier l'adresse de base.", 769)

    def start_series(self, s, count):
        s.keys("a")
        s.wait_for(message_line_is("Entrer le nombre d'images a enregistrer (défault=10 - max=999) :"))
        s.type(str(count))
        s.keys("Enter")
        s.wait_for(message_line_is("Entrer les 3 premieres lettres du nom de l'image (ex: IMG):"))
        s.type("abc")
        s.keys("Enter")
        s.wait_for(message_line_is("Enregistrement de %d images dans %s [y/n]?", count, "C:/capture/"))
        s.keys("y")

    def test_the_web_page_speaks_english_too(self):
        port = free_port()
        s = self.start(f"--serve={port}")
        s.wait_for(main_screen_shown_in_english, what="the main screen")
        wait_until(lambda: answers(port), "the web server to answer")
        status, _, body = get(port, "/")
        self.assertEqual(status, 200)
        words = json.loads(re.search(r"const words = (\{.*\});\n", body.decode()).group(1))
        self.assertEqual((words["lang"], words["signals"]["live"], words["labels"]["last-file"]),
                         (EN["fr"], EN["en direct"], EN["Dernier fichier"]))

    def test_a_french_locale_shows_the_screens_as_they_were_and_language_chooses(self):
        french = self.start(lang="fr_FR.UTF-8")
        rows = french.wait_for(main_screen_shown)
        self.assertEqual(rows[1], "         Adresse de base 768 (DEC)")
        self.assertTrue(all(rows[y - 1].startswith(text) for y, text in MAIN_SCREEN.items()))
        self.assertEqual(french.pane_flag("pane_title"), "carte simulée en 0x300, sans attente vidéo")
        chosen = self.start(lang="fr_FR.UTF-8", LANGUAGE="en")
        self.see(chosen, rows_of(MAIN + frame()), "English chosen through LANGUAGE")


def main_screen_shown_in_english(rows):
    return rows == rows_of(MAIN + frame())


if __name__ == "__main__":
    unittest.main()
