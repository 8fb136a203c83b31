"""A tmux session for one test: stopped, and its folder removed, when the test ends."""
import shutil

from tmux_driver import Session


def start_session(test, *args, **kwargs):
    session = Session(*args, **kwargs)
    test.addCleanup(shutil.rmtree, session.work, True)  # cleanups run last-in first-out
    test.addCleanup(session.close)
    return session
