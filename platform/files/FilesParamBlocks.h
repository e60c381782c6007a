// Parameter-block calls of the File Manager, as far as the suite uses them.
// The calls are synchronous; each one stores its result in ioResult too.
//
// Every block starts with the same header fields, so the members of a union
// can be read through one another up to ioVRefNum. Dates are local seconds
// since 1904 (the older calls' convention); counts are 32-bit.
#pragma once

#include "platform/files/FilesTypes.h"

#define HALVIK_PB_HEADER   \
  void* qLink;             \
  SInt16 qType;            \
  SInt16 ioTrap;           \
  Ptr ioCmdAddr;           \
  void* ioCompletion;      \
  OSErr ioResult;          \
  StringPtr ioNamePtr;     \
  FSVolumeRefNum ioVRefNum

struct IOParam {
  HALVIK_PB_HEADER;
  FSIORefNum ioRefNum;
  SInt8 ioVersNum;
  SInt8 ioPermssn;
  Ptr ioMisc;
  Ptr ioBuffer;
  SInt32 ioReqCount;
  SInt32 ioActCount;
  SInt16 ioPosMode;
  SInt32 ioPosOffset;
};

struct HVolumeParam {
  HALVIK_PB_HEADER;
  SInt32 filler2;
  SInt16 ioVolIndex;
  UInt32 ioVCrDate;
  UInt32 ioVLsMod;
  SInt16 ioVAtrb;
  UInt16 ioVNmFls;
  SInt16 ioVBitMap;
  SInt16 ioAllocPtr;
  UInt16 ioVNmAlBlks;
  UInt32 ioVAlBlkSiz;
  UInt32 ioVClpSiz;
  UInt16 ioAlBlSt;
  UInt32 ioVNxtCNID;
  UInt16 ioVFrBlk;
  UInt16 ioVSigWord;
  SInt16 ioVDrvInfo;
  SInt16 ioVDRefNum;
  SInt16 ioVFSID;
  UInt32 ioVBkUp;
  SInt16 ioVSeqNum;
  UInt32 ioVWrCnt;
  UInt32 ioVFilCnt;
  UInt32 ioVDirCnt;
  SInt32 ioVFndrInfo[8];
};

union ParamBlockRec {
  IOParam ioParam;
};
typedef ParamBlockRec* ParmBlkPtr;

// A move within a volume: item ioNamePtr of folder ioDirID into the folder
// named ioNewName (none: the folder itself) in folder ioNewDirID.
struct CMovePBRec {
  HALVIK_PB_HEADER;
  SInt32 filler1;
  StringPtr ioNewName;
  SInt32 filler2;
  SInt32 ioNewDirID;
  SInt32 filler3[2];
  SInt32 ioDirID;
};
typedef CMovePBRec* CMovePBPtr;

// File IDs: create by ioNamePtr in folder ioSrcDirID, or resolve ioFileID
// to its name (ioNamePtr, 64 bytes or more) and parent (ioSrcDirID).
struct FIDParam {
  HALVIK_PB_HEADER;
  SInt32 filler14;
  StringPtr ioDestNamePtr;
  SInt32 filler15;
  SInt32 ioDestDirID;
  SInt32 filler16;
  SInt32 filler17;
  SInt32 ioSrcDirID;
  SInt16 filler18;
  SInt32 ioFileID;
};

// A folder's access privileges as AppleShare gives them.
struct AccessParam {
  HALVIK_PB_HEADER;
  SInt16 filler3;
  SInt16 ioDenyModes;
  SInt16 filler4;
  SInt8 filler5;
  SInt8 ioACUser;  // the caller's access byte, as FSCatalogInfo's userPrivileges
  SInt32 filler6;
  SInt32 ioACOwnerID;
  SInt32 ioACGroupID;
  SInt32 ioACAccess;  // see kAccessRights...
  SInt32 ioDirID;
};

// An item by name in a folder (lock and unlock).
struct HFileParam {
  HALVIK_PB_HEADER;
  FSIORefNum ioFRefNum;
  SInt8 ioFVersNum;
  SInt8 filler1;
  SInt16 ioFDirIndex;
  SInt8 ioFlAttrib;
  SInt8 ioFlVersNum;
  FInfo ioFlFndrInfo;
  SInt32 ioDirID;
};

union HParamBlockRec {
  IOParam ioParam;
  HFileParam fileParam;
  FIDParam fidParam;
  HVolumeParam volumeParam;
  AccessParam accessParam;
};
typedef HParamBlockRec* HParmBlkPtr;

struct FCBPBRec {
  HALVIK_PB_HEADER;
  FSIORefNum ioRefNum;
  SInt16 filler;
  SInt16 ioFCBIndx;
  SInt16 filler1;
  HFSCatalogNodeID ioFCBFlNm;
  UInt16 ioFCBFlags;  // 0x0100 open for writing, 0x0200 resource fork
  UInt16 ioFCBStBlk;
  SInt32 ioFCBEOF;
  SInt32 ioFCBPLen;
  SInt32 ioFCBCrPs;
  FSVolumeRefNum ioFCBVRefNum;
  SInt32 ioFCBClpSiz;
  HFSCatalogNodeID ioFCBParID;
};
typedef FCBPBRec* FCBPBPtr;

struct HFileInfo {
  HALVIK_PB_HEADER;
  FSIORefNum ioFRefNum;
  SInt8 ioFVersNum;
  SInt8 filler1;
  SInt16 ioFDirIndex;
  SInt8 ioFlAttrib;
  SInt8 ioACUser;
  FInfo ioFlFndrInfo;
  SInt32 ioDirID;
  UInt16 ioFlStBlk;
  SInt32 ioFlLgLen;
  SInt32 ioFlPyLen;
  UInt16 ioFlRStBlk;
  SInt32 ioFlRLgLen;
  SInt32 ioFlRPyLen;
  UInt32 ioFlCrDat;
  UInt32 ioFlMdDat;
  UInt32 ioFlBkDat;
  FXInfo ioFlXFndrInfo;
  SInt32 ioFlParID;
  SInt32 ioFlClpSiz;
};

struct DirInfo {
  HALVIK_PB_HEADER;
  FSIORefNum ioFRefNum;
  SInt8 ioFVersNum;
  SInt8 filler1;
  SInt16 ioFDirIndex;
  SInt8 ioFlAttrib;
  SInt8 ioACUser;
  DInfo ioDrUsrWds;
  SInt32 ioDrDirID;
  UInt16 ioDrNmFls;
  SInt16 filler3[9];
  UInt32 ioDrCrDat;
  UInt32 ioDrMdDat;
  UInt32 ioDrBkDat;
  DXInfo ioDrFndrInfo;
  SInt32 ioDrParID;
};

union CInfoPBRec {
  HFileInfo hFileInfo;
  DirInfo dirInfo;
};
typedef CInfoPBRec* CInfoPBPtr;

// The extended volume information: HVolumeParam's fields with the sizes in
// bytes, 64-bit.
struct XVolumeParam {
  HALVIK_PB_HEADER;
  UInt32 ioXVersion;
  SInt16 ioVolIndex;
  UInt32 ioVCrDate;
  UInt32 ioVLsMod;
  SInt16 ioVAtrb;
  UInt16 ioVNmFls;
  UInt16 ioVBitMap;
  UInt16 ioAllocPtr;
  UInt16 ioVNmAlBlks;
  UInt32 ioVAlBlkSiz;
  UInt32 ioVClpSiz;
  UInt16 ioAlBlSt;
  UInt32 ioVNxtCNID;
  UInt16 ioVFrBlk;
  UInt16 ioVSigWord;
  SInt16 ioVDrvInfo;
  SInt16 ioVDRefNum;
  SInt16 ioVFSID;
  UInt32 ioVBkUp;
  UInt16 ioVSeqNum;
  UInt32 ioVWrCnt;
  UInt32 ioVFilCnt;
  UInt32 ioVDirCnt;
  SInt32 ioVFndrInfo[8];
  UInt64 ioVTotalBytes;
  UInt64 ioVFreeBytes;
};
typedef XVolumeParam* XVolumeParamPtr;


#undef HALVIK_PB_HEADER

// The answer of PBHGetVolParmsSync (as much of it as the request's count holds).
struct GetVolParmsInfoBuffer {
  SInt16 vMVersion;
  SInt32 vMAttrib;
  Handle vMLocalHand;
  SInt32 vMServerAdr;  // 0 for a local volume
  SInt32 vMVolumeGrade;
  SInt16 vMForeignPrivID;
  SInt32 vMExtendedAttributes;
  void* vMDeviceID;
  UniCharCount vMMaxNameLength;
};

// vMAttrib bits.
enum : SInt32 {
  kVolParmsHasFileIDsBit = 6,
  kVolParmsNoVolumeRenameBit = 28,  // the volume's name cannot be changed
};

// Reads and writes; ioPosMode and ioPosOffset as in FSReadFork, ioActCount
// the count moved and ioPosOffset the new mark afterwards.
OSErr PBReadSync(ParmBlkPtr paramBlock);
OSErr PBWriteSync(ParmBlkPtr paramBlock);
OSErr PBFlushFileSync(ParmBlkPtr paramBlock);
// Volume information: by ioVolIndex > 0, by name (ioVolIndex < 0 and a name)
// or by ioVRefNum (0: the system disk).
OSErr PBHGetVInfoSync(HParmBlkPtr paramBlock);
// ioVRefNum, ioParam.ioBuffer and ioParam.ioReqCount in; ioActCount out.
OSErr PBHGetVolParmsSync(HParmBlkPtr paramBlock);
// An open fork by ioRefNum (ioFCBIndx 0) or by index (ioFCBIndx > 0, of
// volume ioVRefNum when it is not 0; ioRefNum answers the fork's number).
OSErr PBGetFCBInfoSync(FCBPBPtr paramBlock);
// An item of folder ioDirID: by index (ioFDirIndex > 0), by name
// (ioFDirIndex 0), or the folder ioDirID itself (ioFDirIndex < 0).
OSErr PBGetCatInfoSync(CInfoPBPtr paramBlock);
// Sets Finder information and the creation, modification and backup dates
// of the item named by ioNamePtr in folder ioDirID.
OSErr PBSetCatInfoSync(CInfoPBPtr paramBlock);
// Volume information with 64-bit sizes, found as PBHGetVInfoSync finds it.
// The file-system ID is 0 for HFS and HFS Plus volumes the suite mounts.
OSErr PBXGetVolInfoSync(XVolumeParamPtr paramBlock);
// The access privileges of folder ioDirID (named by ioNamePtr in it when a
// name is given). paramErr on volumes that keep no owners and modes.
OSErr PBHGetDirAccessSync(HParmBlkPtr paramBlock);

// Locks (unlocks) item ioNamePtr of folder ioDirID (fileParam).
OSErr PBHSetFLockSync(HParmBlkPtr paramBlock);
OSErr PBHRstFLockSync(HParmBlkPtr paramBlock);
// Moves an item to another folder of its volume; the answers of FSpCatMove.
OSErr PBCatMoveSync(CMovePBPtr paramBlock);

// File IDs exist on volumes whose node IDs persist (HFS volumes the suite
// mounted); the ID is the catalog node ID. Creating gives an HFS file its
// file thread; a file that has one answers fidExists with the ID. Other
// volumes answer wrgVolTypErr.
OSErr PBCreateFileIDRefSync(HParmBlkPtr paramBlock);
OSErr PBResolveFileIDRefSync(HParmBlkPtr paramBlock);

// Opens the data (resource) fork of the item named by ioNamePtr in folder
// ioDirID with the access and deny bits of ioDenyModes (below); ioRefNum
// answers the fork. The modes hold
// among the forks this process has open: a clash answers afpDenyConflict.
OSErr PBHOpenDenySync(HParmBlkPtr paramBlock);
OSErr PBHOpenRFDenySync(HParmBlkPtr paramBlock);
enum : SInt16 {
  fsRdAccessPerm = 0x01,
  fsWrAccessPerm = 0x02,
  fsRdDenyPerm = 0x10,
  fsWrDenyPerm = 0x20,
};
constexpr OSErr afpDenyConflict = -5006;

// ioACAccess: one byte each for the owner (bits 0-7), the group (8-15),
// everyone (16-23) and the caller (24-31), each the rights below; bit 31
// says the caller owns the folder.
enum : UInt32 {
  kAccessRightsSeeFolders = 0x01,
  kAccessRightsSeeFiles = 0x02,
  kAccessRightsMakeChanges = 0x04,
  kAccessRightsCallerIsOwner = 0x80000000u,
};
