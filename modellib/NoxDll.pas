{ Frame unit NoxDll of a model library in Pascal: the interface records
  (field for field those of VxLibIface.h), the constants of the generated
  sources, the library's copies of the init record, and the guard helpers of
  the exported routines.

  The pass flags and the two addresses that the generated routines read as
  CommonData.KinemCalculation, CommonData.MMatrixPtr, ... are fields of the
  call-state record (UserVarsRec) that the simulator writes before every
  call, so CommonData designates that record. The services table is kept as
  CommonDataSource (the simulator's table, as handed over) and ServicesTable
  (the library's copy of all 80 slots). }
unit NoxDll;

{$mode delphi}
{$PACKRECORDS C}
{$asmmode intel}

interface

uses
  NoxSt;

const
  NSubsMax = 4096;
  NOTHING = 0;
  CALCMASSMATRIX_MESSAGE = 200;
  EQN_CALC = 10;
  optTest = 0;
  optPreEstimation = 1;
  optEstimation = 2;
  CommonDataSlotCount = 80;
  { The items of VXModelInfo (TVXModelInfoItem of VxLibIface.h). }
  miCoordinates = 1;
  miBodies = 2;
  miJoints = 3;
  miIdentifiers = 4;
  miMethod = 5;
  miLinear = 6;
  miModelType = 7;
  miMassUpper = 8;
  miMassLower = 9;
  miFingerprint = 10;

type
  TVXProc = procedure; cdecl;
  PVXProc = ^TVXProc;

  { Body tables of the simulator: per subsystem (from 1) the address of the
    bodies' blocks, indexed _bForce[s, b, i], _Mass[s, b], _TInertia[s, b, i, k]. }
  TVec3 = array[1..3] of real_;
  TMatr3 = array[1..3, 1..3] of real_;
  TBodyVec3Arr = array[1..VXMaxIndex] of TVec3;
  PBodyVec3Arr = ^TBodyVec3Arr;
  TBodyVec3Tab = array[1..NSubsMax] of PBodyVec3Arr;
  TBodyVec3Table = ^TBodyVec3Tab;
  TBodyMatr3Arr = array[1..VXMaxIndex] of TMatr3;
  PBodyMatr3Arr = ^TBodyMatr3Arr;
  TBodyMatr3Tab = array[1..NSubsMax] of PBodyMatr3Arr;
  TBodyMatr3Table = ^TBodyMatr3Tab;
  TBodyScalarTab = array[1..NSubsMax] of VectRPtr;
  TBodyScalarTable = ^TBodyScalarTab;
  TParmArrTab = array[1..NSubsMax] of VectRPtr;
  TParmArrPtr = ^TParmArrTab;

  PUserVarsRec = ^UserVarsRec;
  { The call-state record: written by the simulator before each call. }
  UserVarsRec = record
    MMatrixPtr: MatrRPtr;
    APredVector: VectRPtr;
    Reserved1: integer;
    Reserved2: integer;
    KinemCalculation: integer;
    ForcesCalculation: integer;
    MassMatrixCalculation: integer;
  end;

  PCommonDataRec = ^CommonDataRec;
  { The services table: 80 slots of routine addresses. }
  CommonDataRec = record
    Slots: array[0..CommonDataSlotCount - 1] of TVXProc;
  end;

  PDllConnRec = ^DllConnRec;
  { The init record, handed to DllInitData. }
  DllConnRec = record
    SIndx: PIntegerArr;
    NSubsys: integer;
    PArr: TParmArrPtr;
    FrcJCalc_: VectRPtr;
    RwDllPar: pointer;
    Reserved: array[0..1] of pointer;
    UVarsPtr: PUserVarsRec;
    CommonDataSource: PCommonDataRec;
    GetVarsProcPtr: PVXProc;
    bForce: TBodyVec3Table;
    bMoment: TBodyVec3Table;
    bQuaternion: TBodyMatr3Table;
    eQuaternion: TBodyVec3Table;
    mass: TBodyScalarTable;
    rcenter: TBodyVec3Table;
    tinertia: TBodyMatr3Table;
    __NAV: PIntegerArr;
  end;

  { The track of a track-type condition value: its kind and twelve numbers. }
  ConditionModTrack = record
    TrackKind: integer;
    Unused: integer;
    Numbers: array[0..11] of double;
  end;

  PConditionModRec = ^ConditionModRec;
  { The modification record of one external-condition value: kind 0 an
    identifier and its value, 1 and 2 a value name and four file names,
    3 a value name and its track. }
  ConditionModRec = record
    Kind: integer;
    Reserved: integer;
    Name: PAnsiChar;
    case integer of
      0: (Value: double);
      1: (Files: array[0..3] of PAnsiChar);
      2: (Track: ConditionModTrack);
  end;

var
  t: real_;
  NSubSystems: integer;
  PredictorClc: boolean;
  UserVars: PUserVarsRec;
  CommonData: PUserVarsRec;  { the call-state record (= UserVars) }
  _GAlpha, _GAlpha2: real_;
  SubIndx: PIntegerArr;
  UserPtr1, UserPtr2: pointer;
  GetVarsProc: TVXProc;
  ParmArr: TParmArrPtr;
  UserWhatDo: integer;
  CommonDataSource: PCommonDataRec;
  ServicesTable: CommonDataRec;
  RwDllParameters: pointer;
  _FrcJCalc: VectRPtr = nil;
  _bForce, _bMoment, _eQuaternion, _RCenter: TBodyVec3Table;
  _bQuaternion, _TInertia: TBodyMatr3Table;
  _Mass: TBodyScalarTable;
  _NAV: PIntegerArr;
  LocalSubsystemCount: integer = 0;
  { Exceptions caught by the guarded blocks of the exported routines. }
  VXFaultCount: integer = 0;

{ Does nothing and answers 0 (integer, address and real results alike):
  stands in for every procedure address that the simulator leaves empty. }
procedure VXEmptyProc; cdecl;
{ The routine that Address points to, or VXEmptyProc when Address or the
  routine is nil. }
function VXProcAt(Address: PVXProc): TVXProc;

{ Guard helpers. Every exported routine calls VXEnter first and wraps its
  statements in a guarded block whose handler calls VXFault and answers
  through the routine's own error protocol: an exception that left the
  library would end the loading program. }
procedure VXEnter;
procedure VXFault;

implementation

procedure VXEmptyProc; cdecl; assembler; nostackframe;
asm
  xor eax, eax
  pxor xmm0, xmm0
end;

function VXProcAt(Address: PVXProc): TVXProc;
begin
  if (Address = nil) or not Assigned(Address^) then
    Result := VXEmptyProc
  else
    Result := Address^;
end;

procedure VXEnter;
begin
  VXMaskFPU;
end;

procedure VXFault;
begin
  Inc(VXFaultCount);
end;

initialization
  GetVarsProc := VXEmptyProc;
end.
