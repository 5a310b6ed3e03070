# Sourced by the test scripts that write an initial-settings file (POSIX sh).
#
# settings_ini FILE LED_TIME [LINE...]
#   Writes FILE: [BASE] with INIT_VER=125, then the LINEs as given (more [BASE] keys, a [COM] or
#   [ID] section), then every setting group with values off the factory settings, [ETC] LED_TIME
#   as given (a device clamped below it shows in the read-back).
settings_ini() {
  settings_ini_file=$1
  settings_ini_led=$2
  shift 2
  {
    printf '[BASE]\nINIT_VER=125\n'
    for settings_ini_line in "$@"; do printf '%s\n' "$settings_ini_line"; done
    cat <<INI
[RF]
RX_INPUT=1
AUTO=0
PROTOCOL=6
[ISO]
INVENTORY=11
ALL=12
EOF_WAIT=13
[ISO2]
RF_OFF=33
RF_ON=44
[HOST]
WAIT=1000
DUMMY=5
IDLE=700
FLASH=2
TIMEOUT=482
RETURN=500
[ETC]
LED_TIME=$settings_ini_led
RSSI=1
INI
  } >"$settings_ini_file"
}
