"""Steps the tests of live sources (cameras, streams) share: the run started on one, a
frame shown and saved (M, then U), a saved frame read back, Q, and whether the card
answers, asked as the operator would: a series of one frame (A), which stays on the main
screen either way."""
from tmux_driver import Session, main_screen_shown, message_line

NO_ANSWER = "Pas de réponse de la carte au port 769"


def save_series(s, count, prefix):
    """Saves `count` frames with A; returns the message it ends with."""
    s.keys("A")
    s.wait_for_text("Entrer le nombre d'images a enregistrer")
    s.type(str(count))
    s.keys("Enter")
    s.wait_for_text("Entrer les 3 premieres lettres")
    s.type(prefix)
    s.keys("Enter")
    s.wait_for_text(f"Enregistrement de {count} images dans C:/capture/ [y/n]?")
    s.keys("y")
    rows = s.wait_for(lambda r: "terminée" in message_line(r) or message_line(r).startswith(NO_ANSWER), timeout=60,
                      what="the end of the series")
    return message_line(rows)


def show_and_save_one(s, prefix="vue"):
    """M, then U of the frame it showed."""
    s.keys("m")
    s.wait_for(lambda r: not main_screen_shown(r), what="the preview")
    s.keys("x")
    s.wait_for_text("Visualisation terminée.", timeout=20)
    s.keys("u")
    s.wait_for_text("Entrer les 3 premieres lettres")
    s.type(prefix)
    s.keys("Enter")
    s.wait_for_text("Enregistrement de l'image dans C:/capture/ terminée.", timeout=20)


def card_answers(s):
    """True when a frame could be read out, False when the card did not answer."""
    s.reset_message_line()
    return "terminée" in save_series(s, 1, "prb")


def largest_difference(a, b):
    return max(abs(x - y) for x, y in zip(a, b))


def near_one_of(frame, pictures, levels=1):
    """Whether `frame` is within `levels` of one of `pictures` everywhere. Each picture is
    given up at its first byte further off, so hundreds of candidates cost little."""
    return any(all(abs(x - y) <= levels for x, y in zip(frame, p)) for p in pictures)


class LiveSourceSteps:
    """For a unittest.TestCase with `self.root` holding the capture folder."""

    def start(self, source, env=None, runner=()):
        s = Session(self, "--preview=none", f"--source={source}", f"--drive=C:{self.root}", env=env, runner=runner)
        s.wait_for(main_screen_shown, timeout=30)
        return s

    def saved(self, name):
        from PIL import Image
        with Image.open(self.root / "capture" / name) as im:
            self.assertEqual((im.mode, im.size), ("L", (512, 256)))
            return im.tobytes()

    def quit(self, s):
        s.keys("q", "y")
        s.wait_for_exit(timeout=20)
