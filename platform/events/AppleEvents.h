// The Apple Event Manager: descriptors, lists, records and Apple events,
// coercions, handler tables, dispatch, sending, and suspended events.
//
// A descriptor is a type and a data handle. Plain data (every type but the
// composite ones below) lives in the handle as bytes, numbers in the host's
// byte order; the transport flattens them to big-endian for the wire.
// Lists, records (of any record type: 'reco', 'obj ' and other coerced
// records) and Apple events are composite: their handle is a Memory Manager
// handle that stands for them in a process-wide table, so it stays the same
// for the life of the descriptor (a suspended event is known by it). Items
// are copied in and out: a descriptor taken from a list is the caller's.
//
// 'fss ' data is 70 bytes (volume 2, parent 4, name 64); the Ptr calls take
// and give an FSSpec struct when the buffer is sizeof(FSSpec) or more.
//
// Main thread only, as the event loop that drives it (the table takes a
// lock so that a stray call from a worker cannot corrupt it).
#pragma once

#include <string>
#include <vector>

#include "platform/events/DescriptorTypes.h"
#include "platform/files/FilesTypes.h"
#include "platform/system/ProcessManager.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/toolbox/ToolboxTypes.h"
#include "platform/ui/canvas/QuickDrawTypes.h"

struct EventRecord;  // the event queue's record (platform/events/Events.h)

typedef FourCharCode DescType;
typedef FourCharCode AEKeyword;
typedef FourCharCode AEEventClass;
typedef FourCharCode AEEventID;
typedef SInt16 AEReturnID;
typedef SInt32 AETransactionID;
typedef SInt32 AESendMode;
typedef SInt16 AESendPriority;
typedef SInt8 AEEventSource;
typedef void* SRefCon;
typedef Handle AEDataStorage;

struct AEDesc {
  DescType descriptorType;
  AEDataStorage dataHandle;
};
typedef AEDesc AEDescList;
typedef AEDesc AERecord;
typedef AEDesc AppleEvent;
typedef AEDesc AEAddressDesc;
typedef AEDesc* AEDescPtr;

struct AEKeyDesc {
  AEKeyword descKey;
  AEDesc descContent;
};

// Descriptor types.
enum : DescType {
  typeNull = 'null',
  typeText = 'TEXT',
  typeTrue = 'true',
  typeFalse = 'fals',
  typeShortInteger = 'shor',
  typeLongInteger = 'long',
  typeMagnitude = 'magn',
  typeSInt64 = 'comp',
  typeEnumerated = 'enum',
  typeEnumeration = 'enum',
  typeType = 'type',
  typeKeyword = 'keyw',
  typeProperty = 'prop',
  typeApplSignature = 'sign',
  typeProcessSerialNumber = 'psn ',
  typeKernelProcessID = 'kpid',
  typeAlias = 'alis',
  typeFSS = 'fss ',
  typeAEList = 'list',
  typeAERecord = 'reco',
  typeObjectSpecifier = 'obj ',
  typeAppleEvent = 'aevt',
  typeAppParameters = 'appa',
  typeAbsoluteOrdinal = 'abso',
  typeCurrentContainer = 'ccnt',
  typeObjectBeingExamined = 'exmn',
};

// Keywords of parameters and attributes.
enum : AEKeyword {
  keyDirectObject = '----',
  keyErrorNumber = 'errn',
  keyErrorString = 'errs',
  keyProcessSerialNumber = 'psn ',
  keyAERequestedType = 'rtyp',
  keyAEData = 'data',
  keyAEDesiredClass = 'want',
  keyAEContainer = 'from',
  keyAEKeyForm = 'form',
  keyAEKeyData = 'seld',
  // Attributes.
  keyTransactionIDAttr = 'tran',
  keyReturnIDAttr = 'rtid',
  keyEventClassAttr = 'evcl',
  keyEventIDAttr = 'evid',
  keyAddressAttr = 'addr',
  keyOptionalKeywordAttr = 'optk',
  keyTimeoutAttr = 'timo',
  keyInteractLevelAttr = 'inte',
  keyEventSourceAttr = 'esrc',
  keyMissedKeywordAttr = 'miss',
  keyOriginalAddressAttr = 'from',
};

// Event classes and IDs the platform knows.
enum : FourCharCode {
  kCoreEventClass = 'aevt',
  kAEOpenApplication = 'oapp',
  kAEOpenDocuments = 'odoc',
  kAEPrintDocuments = 'pdoc',
  kAEQuitApplication = 'quit',
  kAEAnswer = 'ansr',
  kAERestart = 'rest',
  kAEShutDown = 'shut',
  kAELogOut = 'logo',
  kAECoreSuite = 'core',
  kAEGetData = 'getd',
  kAESetData = 'setd',
  kAEGetDataSize = 'dsiz',
  kAEClone = 'clon',
  kAEClose = 'clos',
  kAECreateElement = 'crel',
  kAEDelete = 'delo',
  kAEDoObjectsExist = 'doex',
  kAEMove = 'move',
  kAESelect = 'slct',
};

// Object classes, forms and properties.
enum : FourCharCode {
  cApplication = 'capp',
  cProperty = 'prop',
  formName = 'name',
  formAbsolutePosition = 'indx',
  formUniqueID = 'ID  ',
  formPropertyID = 'prop',
  formRelativePosition = 'rele',
  formTest = 'test',
  formRange = 'rang',
  kAEFirst = 'firs',
  kAELast = 'last',
  kAEMiddle = 'midd',
  kAEAny = 'any ',
  kAEAll = 'all ',
  pName = 'pnam',
  pClass = 'pcls',
  pIndex = 'pidx',
  pID = 'ID  ',
  pContents = 'pcnt',
  pVersion = 'vers',
  kAETrue = 'true',
  kAEFalse = 'fals',
};

// Result codes.
enum : OSErr {
  errAECoercionFail = -1700,
  errAEDescNotFound = -1701,
  errAECorruptData = -1702,
  errAEWrongDataType = -1703,
  errAENotAEDesc = -1704,
  errAEBadListItem = -1705,
  errAENewerVersion = -1706,
  errAENotAppleEvent = -1707,
  errAEEventNotHandled = -1708,
  errAEReplyNotValid = -1709,
  errAEUnknownSendMode = -1710,
  errAEWaitCanceled = -1711,
  errAETimeout = -1712,
  errAENoUserInteraction = -1713,
  errAENotASpecialFunction = -1714,
  errAEParamMissed = -1715,
  errAEUnknownAddressType = -1716,
  errAEHandlerNotFound = -1717,
  errAEReplyNotArrived = -1718,
  errAEIllegalIndex = -1719,
  errAEImpossibleRange = -1720,
  errAEWrongNumberArgs = -1721,
  errAEAccessorNotFound = -1723,
  errAENoSuchLogical = -1725,
  errAEBadTestKey = -1726,
  errAENotAnObjSpec = -1727,
  errAENoSuchObject = -1728,
  errAENegativeCount = -1729,
  errAEEmptyListContainer = -1730,
  errAEUnknownObjectType = -1731,
  errAERecordingIsAlreadyOn = -1732,
  errAEEventFailed = -10000,
  errAETypeError = -10001,
  errAEBadKeyForm = -10002,
  errAENotModifiable = -10003,
  errAEPrivilegeError = -10004,
  errAEReadDenied = -10005,
  errAEWriteDenied = -10006,
  errAEIndexTooLarge = -10007,
  errAENotAnElement = -10008,
  errAECantSupplyType = -10009,
  errAECantHandleClass = -10010,
};

// Send modes (AESend).
enum : AESendMode {
  kAENoReply = 0x00000001,
  kAEQueueReply = 0x00000002,
  kAEWaitReply = 0x00000003,
  kAEReplyMask = 0x00000003,
  kAENeverInteract = 0x00000010,
  kAECanInteract = 0x00000020,
  kAEAlwaysInteract = 0x00000030,
  kAECanSwitchLayer = 0x00000040,
  kAEDontReconnect = 0x00000080,
  kAEWantReceipt = 0x00000200,
  kAEDontRecord = 0x00001000,
  kAEDontExecute = 0x00002000,
  kAEProcessNonReplyEvents = 0x00008000,
};
enum : AESendPriority { kAENormalPriority = 0, kAEHighPriority = 1 };
enum : SInt32 {
  kAEDefaultTimeout = -1,  // about a minute: kAEDefaultTimeoutTicks
  kNoTimeOut = -2,
};
constexpr SInt32 kAEDefaultTimeoutTicks = 3600;
enum : AEReturnID { kAutoGenerateReturnID = -1 };
enum : AETransactionID { kAnyTransactionID = 0 };

// Where an event being handled came from ('esrc').
enum : AEEventSource {
  kAEUnknownSource = 0,
  kAEDirectCall = 1,
  kAESameProcess = 2,
  kAELocalProcess = 3,
  kAERemoteProcess = 4,
};

// AEResumeTheCurrentEvent's dispatchers.
#define kAENoDispatch ((AEEventHandlerUPP)0)
#define kAEUseStandardDispatch ((AEEventHandlerUPP)(intptr_t)-1)

typedef OSErr (*AEEventHandlerProcPtr)(const AppleEvent* theAppleEvent, AppleEvent* reply, SRefCon handlerRefcon);
typedef AEEventHandlerProcPtr AEEventHandlerUPP;
typedef OSErr (*AECoerceDescProcPtr)(const AEDesc* fromDesc, DescType toType, SRefCon handlerRefcon, AEDesc* toDesc);
typedef AECoerceDescProcPtr AECoerceDescUPP;
typedef Boolean (*AEIdleProcPtr)(EventRecord* theEvent, SInt32* sleepTime, RgnHandle* mouseRgn);
typedef AEIdleProcPtr AEIdleUPP;
typedef Boolean (*AEFilterProcPtr)(EventRecord* theEvent, SInt32 returnID, SInt32 transactionID,
                                   const AEAddressDesc* sender);
typedef AEFilterProcPtr AEFilterUPP;

inline AEEventHandlerUPP NewAEEventHandlerUPP(AEEventHandlerProcPtr p) { return p; }
inline void DisposeAEEventHandlerUPP(AEEventHandlerUPP) {}
inline AECoerceDescUPP NewAECoerceDescUPP(AECoerceDescProcPtr p) { return p; }
inline void DisposeAECoerceDescUPP(AECoerceDescUPP) {}
inline AEIdleUPP NewAEIdleUPP(AEIdleProcPtr p) { return p; }
inline void DisposeAEIdleUPP(AEIdleUPP) {}

// Descriptors ---------------------------------------------------------------

void AEInitializeDesc(AEDesc* desc);  // 'null', no data
OSErr AECreateDesc(DescType typeCode, const void* dataPtr, Size dataSize, AEDesc* result);
OSErr AEDisposeDesc(AEDesc* theAEDesc);  // leaves a null descriptor
OSErr AEDuplicateDesc(const AEDesc* theAEDesc, AEDesc* result);
// Plain data only; a composite descriptor answers 0 and errAEWrongDataType.
Size AEGetDescDataSize(const AEDesc* theAEDesc);
OSErr AEGetDescData(const AEDesc* theAEDesc, void* dataPtr, Size maximumSize);
OSErr AEReplaceDescData(DescType typeCode, const void* dataPtr, Size dataSize, AEDesc* theAEDesc);
// Platform extras: what kind a descriptor is (for the wire and for tests).
bool AEIsListDesc(const AEDesc* desc);
bool AEIsRecordDesc(const AEDesc* desc);  // a record of any record type (not an event)
bool AEIsAppleEventDesc(const AEDesc* desc);

// Lists and records. An index counts from 1. Records and Apple events take
// keywords; AECountItems and AEGetNth... of an Apple event see its parameters.
OSErr AECreateList(const void* factoringPtr, Size factoredSize, Boolean isRecord, AEDescList* resultList);
OSErr AECountItems(const AEDescList* theAEDescList, long* theCount);
OSErr AEPutPtr(AEDescList* theAEDescList, long index, DescType typeCode, const void* dataPtr, Size dataSize);
OSErr AEPutDesc(AEDescList* theAEDescList, long index, const AEDesc* theAEDesc);  // index 0: append
OSErr AEGetNthPtr(const AEDescList* theAEDescList, long index, DescType desiredType, AEKeyword* theAEKeyword,
                  DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize);
OSErr AEGetNthDesc(const AEDescList* theAEDescList, long index, DescType desiredType, AEKeyword* theAEKeyword,
                   AEDesc* result);
OSErr AESizeOfNthItem(const AEDescList* theAEDescList, long index, DescType* typeCode, Size* dataSize);
OSErr AEDeleteItem(AEDescList* theAEDescList, long index);

OSErr AEPutKeyPtr(AERecord* theAERecord, AEKeyword theAEKeyword, DescType typeCode, const void* dataPtr,
                  Size dataSize);
OSErr AEPutKeyDesc(AERecord* theAERecord, AEKeyword theAEKeyword, const AEDesc* theAEDesc);
OSErr AEGetKeyPtr(const AERecord* theAERecord, AEKeyword theAEKeyword, DescType desiredType, DescType* typeCode,
                  void* dataPtr, Size maximumSize, Size* actualSize);
OSErr AEGetKeyDesc(const AERecord* theAERecord, AEKeyword theAEKeyword, DescType desiredType, AEDesc* result);
OSErr AESizeOfKeyDesc(const AERecord* theAERecord, AEKeyword theAEKeyword, DescType* typeCode, Size* dataSize);
OSErr AEDeleteKeyDesc(AERecord* theAERecord, AEKeyword theAEKeyword);
Boolean AECheckIsRecord(const AEDesc* theDesc);

// Apple events ----------------------------------------------------------------

// A new event: class, ID, the target's address, a return ID (automatic: a
// new one of this process) and a transaction ID as attributes.
OSErr AECreateAppleEvent(AEEventClass theAEEventClass, AEEventID theAEEventID, const AEAddressDesc* target,
                         AEReturnID returnID, AETransactionID transactionID, AppleEvent* result);

OSErr AEPutParamPtr(AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType typeCode, const void* dataPtr,
                    Size dataSize);
OSErr AEPutParamDesc(AppleEvent* theAppleEvent, AEKeyword theAEKeyword, const AEDesc* theAEDesc);
OSErr AEGetParamPtr(const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType desiredType,
                    DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize);
OSErr AEGetParamDesc(const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType desiredType,
                     AEDesc* result);
OSErr AESizeOfParam(const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType* typeCode, Size* dataSize);
OSErr AEDeleteParam(AppleEvent* theAppleEvent, AEKeyword theAEKeyword);

OSErr AEPutAttributePtr(AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType typeCode, const void* dataPtr,
                        Size dataSize);
OSErr AEPutAttributeDesc(AppleEvent* theAppleEvent, AEKeyword theAEKeyword, const AEDesc* theAEDesc);
OSErr AEGetAttributePtr(const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType desiredType,
                        DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize);
OSErr AEGetAttributeDesc(const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType desiredType,
                         AEDesc* result);
OSErr AESizeOfAttribute(const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType* typeCode,
                        Size* dataSize);
// Platform extras: every attribute in order (the wire carries them all).
OSErr AECountAttributes(const AppleEvent* theAppleEvent, long* count);
OSErr AEGetNthAttributeDesc(const AppleEvent* theAppleEvent, long index, AEKeyword* key, AEDesc* result);

// Coercions -------------------------------------------------------------------
//
// Built in: anything to its own type or '****'; 'shor', 'long', 'magn',
// 'comp', 'bool' and 'TEXT' (decimal) among each other when the value fits;
// 'true'/'fals' (types and enumerations) to 'bool' and 'bool' to 'enum';
// 'enum', 'type', 'keyw', 'prop', 'sign' among each other and to and from a
// four-byte 'TEXT'; 'alis' to 'fss ' and back (Alias Manager); an item to a
// one-item 'list' and a one-item list to what its item coerces to; a record
// to any other record type and back; 'aevt' to 'appa' through the transport's
// flattener. Installed handlers come first. Anything else: errAECoercionFail.
OSErr AECoercePtr(DescType typeCode, const void* dataPtr, Size dataSize, DescType toType, AEDesc* result);
OSErr AECoerceDesc(const AEDesc* theAEDesc, DescType toType, AEDesc* result);
OSErr AEInstallCoercionHandler(DescType fromType, DescType toType, AECoerceDescUPP handler, SRefCon handlerRefcon,
                               Boolean fromTypeIsDesc, Boolean isSysHandler);
OSErr AERemoveCoercionHandler(DescType fromType, DescType toType, AECoerceDescUPP handler, Boolean isSysHandler);

// Handlers and dispatch -------------------------------------------------------
//
// A handler is found by class and ID, '****' standing for any: the exact
// entry first, then (class, '****'), ('****', ID), ('****', '****'); the
// application's table before the system's.
OSErr AEInstallEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID, AEEventHandlerUPP handler,
                            SRefCon handlerRefcon, Boolean isSysHandler);
// The entry installed under exactly this class and ID.
OSErr AEGetEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID, AEEventHandlerUPP* handler,
                        SRefCon* handlerRefcon, Boolean isSysHandler);
// A null handler removes whatever is installed there.
OSErr AERemoveEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID, AEEventHandlerUPP handler,
                           Boolean isSysHandler);

// Handles the Apple event a high-level event record stands for (taken from
// the transport) and sends its reply unless the handler suspended it.
OSErr AEProcessAppleEvent(const EventRecord* theEventRecord);

// Platform extra: runs the handler of an event as AEProcessAppleEvent does
// (the event is current while it runs; a handler's error goes into the
// reply's 'errn' unless it put one there; no handler gives
// errAEEventNotHandled). *suspended tells whether the handler suspended it:
// then the caller keeps both descriptors alive, untouched, until it is
// resumed, and the resume finishes it through `source`'s finisher.
enum AEDispatchOrigin : UInt8 { kAEOriginDirect = 0, kAEOriginSelf = 1, kAEOriginTransport = 2 };
OSErr AEDispatchAppleEvent(const AppleEvent* event, AppleEvent* reply, AEDispatchOrigin origin,
                           bool* suspended);

// Puts an error number into a reply as its 'errn': a 16-bit 'shor', the
// type deferred replies carry and the suite's scripts read. A code that
// does not fit (the class library's four-character codes) is given as
// errAEEventFailed.
OSErr AEPutErrorNumber(AppleEvent* reply, SInt32 code);

// The event being handled (the same descriptor, not the caller's to
// dispose); a null descriptor when none is.
OSErr AEGetTheCurrentEvent(AppleEvent* theAppleEvent);

// Suspending and resuming ------------------------------------------------------
//
// The event being handled can be suspended: its handler returns, the reply
// is not sent, and event and reply stay as they are (same data handles)
// until AEResumeTheCurrentEvent. Resuming with kAENoDispatch sends the reply
// kept; kAEUseStandardDispatch runs the event's handler again; another
// handler runs with the refcon. AEResetTimer keeps the sender waiting.
OSErr AESuspendTheCurrentEvent(const AppleEvent* theAppleEvent);
OSErr AEResumeTheCurrentEvent(const AppleEvent* theAppleEvent, const AppleEvent* reply,
                              AEEventHandlerUPP dispatcher, SRefCon handlerRefcon);
OSErr AEResetTimer(const AppleEvent* reply);
// Platform extra: whether an event (by its data handle) is suspended.
bool AEIsSuspended(const AppleEvent* theAppleEvent);

// Sending -------------------------------------------------------------------
//
// The target ('addr'): this process ({0, kCurrentProcess}, its own serial
// number or signature) is served at once in process; the system process
// {0, kSystemProcess} takes 'aevt' 'rest', 'shut' and 'logo' as logged
// system actions (nothing is restarted); anything else goes through the
// transport, and with none set answers procNotFound.
OSErr AESend(const AppleEvent* theAppleEvent, AppleEvent* reply, AESendMode sendMode, AESendPriority sendPriority,
             SInt32 timeOutInTicks, AEIdleUPP idleProc, AEFilterUPP filterProc);

// The recorder: when one is set, every self-sent event without
// kAEDontRecord is handed to it (after it ran; kAEDontExecute events are
// only recorded).
typedef void (*AERecorderProc)(const AppleEvent* event, void* refCon);
void AESetRecorder(AERecorderProc recorder, void* refCon);  // null: off

// The transport to other programs ----------------------------------------------
//
// Set by the socket transport; every member may be null. Events that came
// through it are dispatched with origin kAEOriginTransport.
struct AETransport {
  // AESend to a target that is neither this process nor the system process.
  OSErr (*send)(const AppleEvent* event, AppleEvent* reply, AESendMode mode, SInt32 timeOutInTicks,
                AEIdleUPP idleProc, AEFilterUPP filterProc);
  // The event and a fresh reply for a high-level event record
  // (AEProcessAppleEvent); the transport keeps what it needs to answer.
  OSErr (*accept)(const EventRecord* record, AppleEvent* event, AppleEvent* reply);
  // The handler is done with an event the transport delivered (at once, or
  // when a suspended one is resumed): send the reply when the sender waits
  // for one, and forget the event. The caller disposes of both afterwards.
  OSErr (*finish)(const AppleEvent* event, const AppleEvent* reply);
  // A keep-alive for a suspended or running event's sender (AEResetTimer).
  OSErr (*resetTimer)(const AppleEvent* event, const AppleEvent* reply);
  // 'aevt' to 'appa': the event flattened as the wire carries it.
  OSErr (*flatten)(const AppleEvent* event, std::vector<UInt8>* bytes);
};
void AESetTransport(const AETransport* transport);  // copied; null removes it
