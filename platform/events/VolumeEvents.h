// Volume changes as Carbon events. When the disk layer's shared table is
// replaced (DiskTableWatch), the File Manager's volume list is read again
// and compared with the one last seen: each volume that came gets a 'vol '
// kind 1 (mounted) event, each that went a kind 2 (unmounted), with its
// reference number as direct object ('voln'), posted to the application.
//
// The watch starts with the first handler installed for class 'vol ' (or
// with StartVolumeWatch); the volumes there at its start raise nothing. It
// looks whenever the table's folder changes (inotify, through the event
// loop; while the folder is missing, a folder above it tells when it
// comes), and the program sleeps otherwise; only a system without inotify
// makes it look on a timer.
#pragma once

void StartVolumeWatch();
void StopVolumeWatch();
// Looks now.
void CheckVolumes();
