"""Whether the card answers with a live camera or stream behind it, asked as the operator
would: a series of one frame (A), which stays on the main screen either way."""
from tmux_driver import message_line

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


def card_answers(s):
    """True when a frame could be read out, False when the card did not answer."""
    s.reset_message_line()
    return "terminée" in save_series(s, 1, "prb")
