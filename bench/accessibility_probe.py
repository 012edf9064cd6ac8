#!/usr/bin/python3
"""An accessibility client that asks a window for its state every 4 ms over AT-SPI.

Finds the last application registered on the accessibility bus, waits until it has
a window, prints "ready", then until it gets SIGTERM asks the application for its
first window and that window for its state, every 4 ms. Then prints one line per
query: when it was sent (CLOCK_MONOTONIC, ns) and how long its answers took (us).
With --listen it first registers for object events, as a screen reader does.
Needs the desktop bus's org.a11y.Bus (at-spi2-core) and python3-gi.
"""
import signal
import sys
import time

from gi.repository import Gio, GLib

ACCESSIBLE = "org.a11y.atspi.Accessible"
ROOT = "/org/a11y/atspi/accessible/root"
NULL = "/org/a11y/atspi/null"


def call(bus, name, path, interface, method, args=None):
    return bus.call_sync(name, path, interface, method, args, None,
                         Gio.DBusCallFlags.NONE, 10000, None).unpack()


def accessibility_bus():
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    (address,) = call(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress")
    flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
             | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
    return Gio.DBusConnection.new_for_address_sync(address, flags, None, None)


def first_window(bus, application):
    name, path = application
    (window,) = call(bus, name, path, ACCESSIBLE, "GetChildAtIndex", GLib.Variant("(i)", (0,)))
    return window if window[1] != NULL else None


def the_application(bus, limit_s=60):
    """The latest registered application, once it shows a window."""
    deadline = time.monotonic() + limit_s
    while time.monotonic() < deadline:
        (applications,) = call(bus, "org.a11y.atspi.Registry", ROOT, ACCESSIBLE, "GetChildren")
        if applications and first_window(bus, applications[-1]):
            return applications[-1]
        time.sleep(0.05)
    sys.exit("no application window on the accessibility bus")


def listen_to_object_events(bus):
    """Registers for the object events, as a screen reader does: the application then
    sends them (state, children, focus, ...), which it skips while nobody listens."""
    call(bus, "org.a11y.atspi.Registry", "/org/a11y/atspi/registry", "org.a11y.atspi.Registry",
         "RegisterEvent", GLib.Variant("(sass)", ("object:", [], "")))


def main():
    bus = accessibility_bus()
    if "--listen" in sys.argv:
        listen_to_object_events(bus)
    application = the_application(bus)
    stop = []
    signal.signal(signal.SIGTERM, lambda *_: stop.append(True))
    print("ready", flush=True)
    queries = []
    while not stop:
        sent = time.monotonic_ns()
        try:
            window = first_window(bus, application)
            if window:
                call(bus, window[0], window[1], ACCESSIBLE, "GetState")
        except GLib.Error:
            pass  # a window going away as it was asked: the time still counts
        queries.append((sent, (time.monotonic_ns() - sent) // 1000))
        time.sleep(max(0.0, 0.004 - (time.monotonic_ns() - sent) / 1e9))
    sys.stdout.write("".join(f"{sent} {took}\n" for sent, took in queries))


if __name__ == "__main__":
    main()
