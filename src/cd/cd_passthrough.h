// The pass-through layer: the CD devices found through the SCSI transport, addressed
// the way a host-adapter interface addresses them (adapter, target, logical unit).
// Entry letters 'D' + N stand for device N; 'A' to 'C' are never used.
#pragma once

#include <cstdint>

#include "cd/scsi_transport.h"

inline constexpr int kPassLetters = 26;

// Probes every drive letter 'C'..'Z' through the current transport. 0, or 10 when no
// device could be opened and identified.
int PassStart();
// Closes every open device and clears the table.
void PassStop();
// The number of host adapters (the distinct ports, port 0 always among them); status 1,
// or 0xE8 when there is none.
int PassSupportInfo(int* adapters);
// Status 1 and type 5 (CD-ROM) for a present device at (adapter, target, lun), else 0x82
// and 0x1F.
int PassDeviceType(int adapter, int target, int lun, int* type);
// Executes r on the device at (adapter, target, lun): 1 done, 4 error. INQUIRY is
// answered from the probe. "Media changed" and an invalid handle are retried once after
// a new probe of the device.
int PassExecute(int adapter, int target, int lun, ScsiRequest& r);
// True when letter 'C'..'Z' stands for a CD device of the current transport.
bool PassIsCdLetter(int letter);
