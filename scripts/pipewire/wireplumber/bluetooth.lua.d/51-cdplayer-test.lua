-- SPDX-License-Identifier: GPL-3.0-or-later
-- No Bluetooth in the tests' private WirePlumber.
bluez_monitor.enabled = false
