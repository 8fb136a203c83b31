"""A home of its own for every program a test starts in a terminal or on a display: kitty,
Mesa and SDL keep caches and settings in HOME and the XDG folders, which must not be the
user's, and which go with the test's own folder."""
import pathlib

XDG_FOLDERS = {
    "XDG_CONFIG_HOME": ".config",
    "XDG_CACHE_HOME": ".cache",
    "XDG_DATA_HOME": ".local/share",
    "XDG_STATE_HOME": ".local/state",
    "XDG_RUNTIME_DIR": "runtime",
}


def private_home(folder):
    """Makes `folder` a home with its XDG folders and returns the variables that name them."""
    home = pathlib.Path(folder)
    env = {"HOME": str(home)}
    for name, relative in XDG_FOLDERS.items():
        path = home / relative
        path.mkdir(parents=True, exist_ok=True)
        path.chmod(0o700)  # what XDG_RUNTIME_DIR must be, and fine for the others
        env[name] = str(path)
    return env
