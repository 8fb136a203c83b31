"""A tmux session for one test: stopped, and its folder removed, when the test ends."""
from tmux_driver import Session


def start_session(test, *args, **kwargs):
    session = Session(*args, **kwargs)
    test.addCleanup(session.close)  # which also removes the session's folder
    return session
