#!/usr/bin/env python3
"""Closes an X11 window as its close button would: waits for a top-level window of the given title, then sends
it the window manager's delete request (WM_DELETE_WINDOW). For tests under Xvfb, which has no window manager.

    close-window.py TITLE [--wait SECONDS] [--after SECONDS]

Exit status 0 once the request is sent, 1 when no such window appeared in time or the display cannot be opened.
"""
import argparse
import ctypes
import ctypes.util
import sys
import time


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class Event(ctypes.Union):
    _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]


def load_xlib():
    path = ctypes.util.find_library("X11")
    if path is None:
        return None
    xlib = ctypes.CDLL(path)
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                ctypes.POINTER(ctypes.c_uint)]
    xlib.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
    xlib.XFree.argtypes = [ctypes.c_void_p]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                ctypes.POINTER(Event)]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return xlib


def find_window(xlib, display, title):
    root = xlib.XDefaultRootWindow(display)
    root_return = ctypes.c_ulong()
    parent = ctypes.c_ulong()
    children = ctypes.POINTER(ctypes.c_ulong)()
    count = ctypes.c_uint()
    if xlib.XQueryTree(display, root, ctypes.byref(root_return), ctypes.byref(parent), ctypes.byref(children),
                       ctypes.byref(count)) == 0:
        return None
    found = None
    for i in range(count.value):
        name = ctypes.c_char_p()
        if xlib.XFetchName(display, children[i], ctypes.byref(name)) != 0 and name.value is not None:
            if name.value.decode("utf-8", "replace") == title:
                found = children[i]
            xlib.XFree(name)
        if found is not None:
            break
    if children:
        xlib.XFree(children)
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("title")
    parser.add_argument("--wait", type=float, default=30.0, help="seconds to wait for the window")
    parser.add_argument("--after", type=float, default=0.0, help="seconds the window stays open once found")
    args = parser.parse_args()

    xlib = load_xlib()
    display = xlib.XOpenDisplay(None) if xlib is not None else None
    if not display:
        print("close-window: cannot open the X display", file=sys.stderr)
        return 1
    deadline = time.monotonic() + args.wait
    window = find_window(xlib, display, args.title)
    while window is None and time.monotonic() < deadline:
        time.sleep(0.1)
        window = find_window(xlib, display, args.title)
    if window is None:
        print("close-window: no window titled %r appeared" % args.title, file=sys.stderr)
        xlib.XCloseDisplay(display)
        return 1
    time.sleep(args.after)

    event = Event()
    event.client.type = 33  # ClientMessage
    event.client.window = window
    event.client.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.client.format = 32
    event.client.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.client.data[1] = 0  # CurrentTime
    xlib.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    xlib.XFlush(display)
    xlib.XCloseDisplay(display)
    return 0


if __name__ == "__main__":
    sys.exit(main())
