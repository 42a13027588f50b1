-- SPDX-License-Identifier: GPL-3.0-or-later
-- The private WirePlumber of the tests: no D-Bus session bus (the flatpak portal needs one, and
-- WirePlumber quits at start without it) and no devices but the configured null sink.
default_access.properties["enable-flatpak-portal"] = false
alsa_monitor.enabled = false
v4l2_monitor.enabled = false
libcamera_monitor.enabled = false
