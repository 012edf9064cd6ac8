#!/bin/sh
# Runs a command in a throw-away D-Bus session whose keyring is unlocked, with a
# throw-away home: the platform's secure store, for tests of the real thing.
set -eu
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config"
export XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_DATA_HOME" && mkdir -m700 "$XDG_RUNTIME_DIR"
dbus-run-session -- sh -c 'echo -n test-keyring |
    gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$@"' sh "$@"
