"""The configuration dialog through the real binary: a new base address moves the card's
ports, and the card (which stays at 768) stops answering until the address comes back."""
import unittest

from tmux_driver import Session, main_screen_shown, message_line


class BaseAddress(unittest.TestCase):
    def setUp(self):
        self.s = Session(self, "--preview=none")
        self.s.wait_for(main_screen_shown)

    def type_base(self, typed):
        self.s.keys("A")
        self.s.wait_for_text("Entrer l'adresse de base de la carte en DECIMAL !")
        self.s.type(str(typed))
        self.s.keys("Enter")

    def set_base(self, base, shown=None):
        self.s.keys("C")
        self.s.wait_for_text("↔Configuration du logiciel :")
        self.type_base(base)
        shown = base if shown is None else shown
        self.s.wait_for(lambda r: r[1] == f"         Adresse de base {shown} (DEC)")
        self.s.keys("S")
        self.s.wait_for_text("Sauvegarder les changements et revenir au menu principal  ? [y/n]")
        self.s.keys("y")
        return self.s.wait_for(lambda r: main_screen_shown(r) and message_line(r) == "Menu principal.")

    def test_a_new_address_moves_the_ports_and_the_old_one_brings_the_card_back(self):
        rows = self.set_base(772)
        self.assertEqual(rows[1], "         Adresse de base 772 (DEC)")
        self.assertEqual(self.s.cursor(), (43, 22))

        self.s.keys("g")
        self.s.wait_for(lambda r: message_line(r).startswith("Pas de réponse de la carte au port 773"), timeout=20)

        self.set_base(768)
        self.s.keys("g")
        self.s.wait_for(lambda r: message_line(r) == "Image figée  :  G = retour en mode normal.")

    def test_the_address_keeps_its_low_16_bits_shown_signed(self):
        rows = self.set_base(40000, shown=-25536)
        self.assertEqual(rows[1], "         Adresse de base -25536 (DEC)")
        self.s.keys("g")  # the card is still at 768: the status port asked is 40001
        self.s.wait_for(lambda r: message_line(r).startswith("Pas de réponse de la carte au port 40001"), timeout=20)
        self.s.keys("C")
        self.s.wait_for_text("↔Configuration du logiciel :")
        for typed, shown in ((32768, -32768), (65536, 0), (99999, -31073), (-3276, -3276), (-5, -5)):
            with self.subTest(typed=typed):
                self.type_base(typed)
                self.s.wait_for(lambda r, shown=shown: r[1] == f"         Adresse de base {shown} (DEC)"
                                and "↔Configuration" in r[4])

    def test_a_base_whose_ports_would_wrap_is_refused_and_the_operator_told(self):
        self.s.keys("C")
        self.s.wait_for_text("↔Configuration du logiciel :")
        self.type_base(772)
        self.s.wait_for(lambda r: r[1] == "         Adresse de base 772 (DEC)")
        for typed in (-1, 65534):
            with self.subTest(typed=typed):
                self.type_base(typed)
                rows = self.s.wait_for(lambda r: message_line(r).startswith("Adresse refusée"))
                self.assertEqual(message_line(rows), "Adresse refusée : les ports de la carte dépasseraient 0xFFFF.")
                self.assertEqual(rows[1], "         Adresse de base 772 (DEC)")
                self.s.keys("C")  # another prompt on the message line before the next case
                self.s.wait_for_text("Entrer le chemin d'accés")
                self.s.type("C:/capture/")
                self.s.keys("Enter")
                self.s.wait_for(lambda r: not message_line(r).startswith("Adresse refusée"))

    def test_undo_puts_the_address_back(self):
        self.s.keys("c", "a")
        self.s.wait_for_text("Entrer l'adresse de base")
        self.s.type("776")
        self.s.keys("Enter", "r")
        self.s.wait_for_text("Revenir au menu principal sans sauvegarder les changements ? [y/n]")
        self.s.keys("n")
        self.s.wait_for(lambda r: r[1].startswith("         Adresse de base 776 (DEC)") and "↔Configuration" in r[4])
        self.s.keys("r", "Y")
        rows = self.s.wait_for(lambda r: main_screen_shown(r) and message_line(r) == "Menu principal.")
        self.assertEqual(rows[1], "         Adresse de base 768 (DEC)")


if __name__ == "__main__":
    unittest.main()
