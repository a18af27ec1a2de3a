#!/usr/bin/python3
"""Gives mutter's one monitor a scale, as GNOME's display settings do,
through mutter's DisplayConfig D-Bus API, for as long as mutter runs.

    mutter_scale.py SCALE

Fails unless the monitor's current mode offers that scale.
"""
import sys

import dbus

scale = float(sys.argv[1])
name = 'org.gnome.Mutter.DisplayConfig'
config = dbus.Interface(dbus.SessionBus().get_object(name, '/org/gnome/Mutter/DisplayConfig'), name)
serial, monitors, _, _ = config.GetCurrentState()
connector, modes = monitors[0][0][0], monitors[0][1]
current = [mode for mode in modes if mode[6].get('is-current')]
if not current or scale not in [float(s) for s in current[0][5]]:
    sys.exit('the monitor offers no scale %g in its current mode' % scale)
TEMPORARY = 1  # not written to monitors.xml
config.ApplyMonitorsConfig(serial, TEMPORARY,
                           [(0, 0, scale, dbus.UInt32(0), True, [(connector, current[0][0], {})])], {})
