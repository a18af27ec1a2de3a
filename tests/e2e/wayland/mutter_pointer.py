#!/usr/bin/python3
"""Moves and presses mutter's pointer as a user's mouse would, through
mutter's RemoteDesktop D-Bus API: a headless mutter has no input devices.

    mutter_pointer.py [--scale=S] NODE_FILE FIFO WIDTH HEIGHT

Takes lines on FIFO: `move X Y` (pixels of the WIDTH x HEIGHT monitor),
`down`, `up` (the left button; `right down`, `right up` the right one). After each it prints how many it has done.
RemoteDesktop moves the pointer only within a screen cast of its session:
the monitor is recorded, without the cursor, and the PipeWire node of that
stream is written to NODE_FILE, for screenshots. Positions are given in the
monitor's own pixels; one off the monitor stands for its nearest edge.
With --scale, the monitor's scale: mutter moves the pointer S monitor
pixels for each pixel of relative motion, as it does a mouse's.
"""
import os
import sys
import time

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

BTN_LEFT = 0x110  # linux/input-event-codes.h
BTN_RIGHT = 0x111

args = sys.argv[1:]
scale = 1.0
if args[0].startswith('--scale='):
    scale = float(args.pop(0)[len('--scale='):])
node_file, fifo = args[0], args[1]
width, height = int(args[2]), int(args[3])
dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()


def interface(service, path, name):
    return dbus.Interface(bus.get_object(service, path), name)


remote_desktop = 'org.gnome.Mutter.RemoteDesktop'
# GNOME Shell opens XWayland's display before it offers its remote desktop.
for _ in range(300):
    if bus.name_has_owner(remote_desktop):
        break
    time.sleep(0.1)
session_path = interface(remote_desktop, '/org/gnome/Mutter/RemoteDesktop', remote_desktop).CreateSession()
session = interface(remote_desktop, session_path, remote_desktop + '.Session')
session_id = bus.get_object(remote_desktop, session_path).Get(
    remote_desktop + '.Session', 'SessionId', dbus_interface=dbus.PROPERTIES_IFACE)

screen_cast = 'org.gnome.Mutter.ScreenCast'
cast_path = interface(screen_cast, '/org/gnome/Mutter/ScreenCast', screen_cast).CreateSession(
    {'remote-desktop-session-id': session_id})
cast = interface(screen_cast, cast_path, screen_cast + '.Session')
# The one virtual monitor, whatever its connector's name.
monitors = interface('org.gnome.Mutter.DisplayConfig', '/org/gnome/Mutter/DisplayConfig',
                     'org.gnome.Mutter.DisplayConfig').GetCurrentState()[1]
stream = cast.RecordMonitor(monitors[0][0][0], {'cursor-mode': dbus.UInt32(0)})  # 0: hidden


def on_stream(node):
    with open(node_file + '.part', 'w') as f:
        f.write('%d\n' % node)
    os.rename(node_file + '.part', node_file)


bus.add_signal_receiver(on_stream, signal_name='PipeWireStreamAdded',
                        dbus_interface=screen_cast + '.Stream', path=stream)
session.Start()

done = 0
pending = ''
at = None  # where the pointer is, once it has been placed


def perform(line):
    global at
    words = line.split()
    if words[0] == 'move':
        # mutter keeps the pointer on the monitor, as it does a mouse's.
        to = (min(max(float(words[1]), 0), width - 1), min(max(float(words[2]), 0), height - 1))
        # Placed once, then moved by relative motion as a mouse is: XWayland
        # tells an X window that the pointer left it for a native one only
        # when the pointer last moved through its relative device.
        if at is None:
            session.NotifyPointerMotionAbsolute(stream, *to)
        else:
            session.NotifyPointerMotionRelative((to[0] - at[0]) / scale, (to[1] - at[1]) / scale)
        at = to
    elif words[0] in ('down', 'up'):
        session.NotifyPointerButton(BTN_LEFT, words[0] == 'down')
    elif words[0] == 'right' and words[1:] in (['down'], ['up']):
        session.NotifyPointerButton(BTN_RIGHT, words[1] == 'down')
    else:
        raise ValueError('unknown command: ' + line)


def on_commands(fd, condition):
    global done, pending
    pending += os.read(fd, 4096).decode()
    *lines, pending = pending.split('\n')
    for line in lines:
        if line.strip():
            perform(line)
            done += 1
            print(done, flush=True)
    return True


fd = os.open(fifo, os.O_RDWR | os.O_NONBLOCK)
GLib.io_add_watch(fd, GLib.IO_IN, on_commands)
GLib.MainLoop().run()
