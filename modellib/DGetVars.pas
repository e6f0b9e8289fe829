{ Frame unit DGetVars of a model library in Pascal: one procedure variable
  per named slot of the simulator's services table, with the routine types of
  VxLibIface.h (a var or constref parameter is the address of the C side),
  and InitProcedures, which fills them. }
unit DGetVars;

{$mode delphi}
{$PACKRECORDS C}

interface

uses
  NoxSt, NoxDll;

type
  TGetCoordProc = function(index: integer; isubs: integer; kind: integer): real_; cdecl;
  TGetPointProc = procedure(ibody: integer; isubs: integer; constref local: real_; var point: real_); cdecl;
  TGetVelProc = procedure(ibody: integer; isubs: integer; constref local: real_; var velocity: real_); cdecl;
  TGetAi0Proc = procedure(ibody: integer; isubs: integer; var matrix: real_); cdecl;
  TGetLinAngleProc = procedure(ibody: integer; isubs: integer; var angles: real_); cdecl;
  TGetVelAngProc = procedure(ibody: integer; isubs: integer; var omega: real_); cdecl;
  TPutSymbolProc = procedure(name: PChar; value: real_; isubs: integer); cdecl;
  TGetRelCoordProc = procedure(ibody1: integer; isubs1: integer; ibody2: integer; isubs2: integer; ibodyR: integer; isubsR: integer; constref point1: real_; constref point2: real_; var r: real_); cdecl;
  TGetRelVelPointsProc = procedure(ibody1: integer; isubs1: integer; ibody2: integer; isubs2: integer; ibodyR: integer; isubsR: integer; constref point1: real_; constref point2: real_; var v: real_; var rate: real_); cdecl;
  TGetRelAccPointsProc = procedure(ibody1: integer; isubs1: integer; ibody2: integer; isubs2: integer; ibodyR: integer; isubsR: integer; constref point1: real_; constref point2: real_; var a: real_; var rate: real_); cdecl;
  TGetRelVelocProc = procedure(ibody1: integer; isubs1: integer; ibody2: integer; isubs2: integer; ibodyR: integer; isubsR: integer; constref point: real_; var v: real_); cdecl;
  TGetRelAccProc = procedure(ibody1: integer; isubs1: integer; ibody2: integer; isubs2: integer; ibodyR: integer; isubsR: integer; constref point: real_; var a: real_); cdecl;
  TGetRelAngProc = procedure(ibody1: integer; isubs1: integer; ibody2: integer; isubs2: integer; ibodyR: integer; isubsR: integer; var angles: real_; var angle: real_; fromZero: integer); cdecl;
  TGetRelVelAngProc = procedure(ibody1: integer; isubs1: integer; ibody2: integer; isubs2: integer; ibodyR: integer; isubsR: integer; var omega: real_); cdecl;
  TGetRelAccAngProc = procedure(ibody1: integer; isubs1: integer; ibody2: integer; isubs2: integer; ibodyR: integer; isubsR: integer; var epsilon: real_); cdecl;
  TGetNBodiesProc = function(isubs: integer): integer; cdecl;
  TGetNCoordsProc = function(isubs: integer): integer; cdecl;
  TGetNJointsProc = function(isubs: integer): integer; cdecl;
  TGetJointIndexByNameProc = function(name: PChar; isubs: integer): integer; cdecl;
  TGetBodyIndexByNameProc = function(name: PChar; isubs: integer): integer; cdecl;
  TGetJointNameByIndexProc = function(j: integer; isubs: integer; buffer: PChar; Length: integer): integer; cdecl;
  TGetBodyNameByIndexProc = function(ibody: integer; isubs: integer; buffer: PChar; Length: integer): integer; cdecl;
  TGetJointCoordIndexProc = procedure(j: integer; isubs: integer; var first: integer; var count: integer); cdecl;
  TAddForceToBodyProc = function(ibody: integer; isubs: integer; constref force: real_; frame: integer): integer; cdecl;
  TAddMomentToBodyProc = function(ibody: integer; isubs: integer; constref moment: real_; frame: integer): integer; cdecl;
  TAddForceToBodyAtPointProc = function(ibody1: integer; isubs1: integer; ibody2: integer; isubs2: integer; constref point: real_; constref force: real_; constref moment: real_; frame: integer): integer; cdecl;
  TInitJFrcProc = procedure(isubs: integer); cdecl;
  TGetJFrcProc = procedure(isubs: integer; k: integer; var value: real_); cdecl;
  TServiceScaleVectorProc = procedure(constref v: real_; x: real_; var r: real_); cdecl;
  TServiceDotProc = function(constref a: real_; constref b: real_): real_; cdecl;
  TServiceVectorLengthProc = function(constref v: real_): real_; cdecl;
  TMatrixToAxisAngleProc = procedure(var Angle: real_; var Axis: real_; constref M: real_); cdecl;
  TRotationAnglesProc = procedure(constref M: real_; Axis1: integer; Axis2: integer; Axis3: integer; var A1: real_; var A2: real_; var A3: real_); cdecl;
  TTransposeMatrixProc = procedure(var M: real_); cdecl;
  TAxisAngleToMatrixProc = procedure(Angle: real_; constref Axis: real_; var M: real_); cdecl;
  TMatrixVectorProductProc = procedure(Transposed: integer; constref M: real_; constref v: real_; var r: real_); cdecl;
  TCrossProductProc = procedure(constref a: real_; constref b: real_; var c: real_); cdecl;
  TMatrixProductProc = procedure(constref A: real_; constref B: real_; var C: real_); cdecl;
  TMatrixProductABtProc = procedure(constref A: real_; constref B: real_; var C: real_); cdecl;
  TMatrixProductAtBProc = procedure(constref A: real_; constref B: real_; var C: real_); cdecl;
  TMatrixProductAtBtProc = procedure(constref A: real_; constref B: real_; var C: real_); cdecl;
  TCreateFrictionForceProc = function(Mu: real_; Mu0: real_; C: real_; D: real_; Kind: integer): integer; cdecl;
  TFrictionForceValueProc = function(n: integer; Normal: real_; X: real_; V: real_): real_; cdecl;
  TGaussJordanSolveMultiProc = procedure(A: MatrRPtr; B: MatrRPtr; n: integer; m: integer; var Ok: integer; Threshold: real_); cdecl;
  TGaussJordanSolveProc = procedure(A: MatrRPtr; b: VectRPtr; n: integer; var Ok: integer; Threshold: real_); cdecl;
  TGetSubsystemParamsProc = function(isubs: integer): pointer; cdecl;
  TGetElementIndexByNameProc = function(kind: integer; name: PChar; var index: integer; var isubs: integer): integer; cdecl;
  TGetSubElementIndexByNameProc = function(kind: integer; name: PChar; isubs: integer; var index: integer; var elementIsubs: integer): integer; cdecl;
  TGetSubsystemsByNameProc = function(name: PChar; var numbers: integer): integer; cdecl;
  TShowMessageBoxProc = function(text: PChar; kind: integer): integer; cdecl;
  TGetElementCountProc = function(kind: integer; isubs: integer; whole: integer): integer; cdecl;
  TGetResultVariableProc = function(name: PChar; var X: PSingle; var Y: PSingle; var Count: integer): integer; cdecl;
  TFunctionalServiceCallbackProc = procedure(name: PChar; X: PSingle; Y: PSingle; N: integer; var Result: real_; var Status: integer); cdecl;
  TStopOptimizationServiceProc = procedure; cdecl;
  TFreeServiceMemoryProc = procedure(block: pointer); cdecl;
  TIsLinearlyStableProc = function(var MaxRe: real_): integer; cdecl;
  TFindStabilityLimitProc = function: real_; cdecl;
  TGetContactPatchProc = procedure(ibody1: integer; isubs1: integer; ibody2: integer; isubs2: integer; var FA: real_; var MA: real_; var FB: real_; var MB: real_); cdecl;
  TRefreshGraphicObjectProc = procedure(n: integer; isubs: integer); cdecl;
  TSetIdentifierValueProc = procedure(number: integer; isubs: integer; value: real_); cdecl;
  TGetElementVectorsProc = procedure(n: integer; isubs: integer; kind: integer; constref point: real_; var vector: real_); cdecl;
  TGetSubsystemElementCountProc = function(kind: integer; isubs: integer): integer; cdecl;
  TRefreshElementProc = function(kind: integer; n: integer; isubs: integer): integer; cdecl;
  TFriction3DForceProc = procedure(n: integer; Mu: real_; Mu0: real_; Normal: real_; constref V: real_; constref X: real_; var F: real_; var Stick: byte); cdecl;
  TGetModelFolderProc = function(buffer: PChar; Length: integer): integer; cdecl;
  TAddUserVectorProc = function(name: PChar; constref value: real_): integer; cdecl;
  TSetUserVectorProc = function(n: integer; constref components: real_; constref point: real_): integer; cdecl;
  TShowProgressTextProc = procedure(text: PChar); cdecl;
  THideProgressTextProc = procedure; cdecl;
  TGetForceVectorsProc = procedure(kind: integer; n: integer; isubs: integer; var force: real_; var moment: real_); cdecl;
  TGetIncludedElementCountProc = function(kind: integer; isubs: integer; b: integer): integer; cdecl;
  TReservedService74Proc = procedure; cdecl;
  TGetSubsystemPathProc = function(isubs: integer; buffer: PChar; Length: integer): integer; cdecl;
  TGetLinearForceStateProc = function(n: integer; isubs: integer; unused1: pointer; unused2: pointer; var o1: real_; var o2: real_; var o3: real_): integer; cdecl;
  TSetAdditionalVariablesProc = procedure(isubs: integer; count: integer; kind_: integer); cdecl;
  TSetUserConstraintsProc = function(isubs: integer; count: integer): integer; cdecl;
  TGetTFunctionFromFileProc = procedure(isubs: integer; n: integer; var value: real_; var d1: real_; var d2: real_); cdecl;

var
  GetCoord: TGetCoordProc;
  GetPoint: TGetPointProc;
  GetVel: TGetVelProc;
  GetAi0: TGetAi0Proc;
  GetLinAngle: TGetLinAngleProc;
  GetVelAng: TGetVelAngProc;
  PutSymbol: TPutSymbolProc;
  GetRelCoord: TGetRelCoordProc;
  GetRelVelPoints: TGetRelVelPointsProc;
  GetRelAccPoints: TGetRelAccPointsProc;
  GetRelVeloc: TGetRelVelocProc;
  GetRelAcc: TGetRelAccProc;
  GetRelAng: TGetRelAngProc;
  GetRelVelAng: TGetRelVelAngProc;
  GetRelAccAng: TGetRelAccAngProc;
  GetNBodies: TGetNBodiesProc;
  GetNCoords: TGetNCoordsProc;
  GetNJoints: TGetNJointsProc;
  GetJointIndexByName: TGetJointIndexByNameProc;
  GetBodyIndexByName: TGetBodyIndexByNameProc;
  GetJointNameByIndex: TGetJointNameByIndexProc;
  GetBodyNameByIndex: TGetBodyNameByIndexProc;
  GetJointCoordIndex: TGetJointCoordIndexProc;
  AddForceToBody: TAddForceToBodyProc;
  AddMomentToBody: TAddMomentToBodyProc;
  AddForceToBodyAtPoint: TAddForceToBodyAtPointProc;
  InitJFrc: TInitJFrcProc;
  GetJFrc: TGetJFrcProc;
  ServiceScaleVector: TServiceScaleVectorProc;
  ServiceDot: TServiceDotProc;
  ServiceVectorLength: TServiceVectorLengthProc;
  MatrixToAxisAngle: TMatrixToAxisAngleProc;
  RotationAngles: TRotationAnglesProc;
  TransposeMatrix: TTransposeMatrixProc;
  AxisAngleToMatrix: TAxisAngleToMatrixProc;
  MatrixVectorProduct: TMatrixVectorProductProc;
  CrossProduct: TCrossProductProc;
  MatrixProduct: TMatrixProductProc;
  MatrixProductABt: TMatrixProductABtProc;
  MatrixProductAtB: TMatrixProductAtBProc;
  MatrixProductAtBt: TMatrixProductAtBtProc;
  CreateFrictionForce: TCreateFrictionForceProc;
  FrictionForceValue: TFrictionForceValueProc;
  GaussJordanSolveMulti: TGaussJordanSolveMultiProc;
  GaussJordanSolve: TGaussJordanSolveProc;
  GetSubsystemParams: TGetSubsystemParamsProc;
  GetElementIndexByName: TGetElementIndexByNameProc;
  GetSubElementIndexByName: TGetSubElementIndexByNameProc;
  GetSubsystemsByName: TGetSubsystemsByNameProc;
  ShowMessageBox: TShowMessageBoxProc;
  GetElementCount: TGetElementCountProc;
  GetResultVariable: TGetResultVariableProc;
  FunctionalServiceCallback: TFunctionalServiceCallbackProc;
  StopOptimizationService: TStopOptimizationServiceProc;
  FreeServiceMemory: TFreeServiceMemoryProc;
  IsLinearlyStable: TIsLinearlyStableProc;
  FindStabilityLimit: TFindStabilityLimitProc;
  GetContactPatch: TGetContactPatchProc;
  RefreshGraphicObject: TRefreshGraphicObjectProc;
  SetIdentifierValue: TSetIdentifierValueProc;
  GetElementVectors: TGetElementVectorsProc;
  GetSubsystemElementCount: TGetSubsystemElementCountProc;
  RefreshElement: TRefreshElementProc;
  Friction3DForce: TFriction3DForceProc;
  GetModelFolder: TGetModelFolderProc;
  AddUserVector: TAddUserVectorProc;
  SetUserVector: TSetUserVectorProc;
  ShowProgressText: TShowProgressTextProc;
  HideProgressText: THideProgressTextProc;
  GetForceVectors: TGetForceVectorsProc;
  GetIncludedElementCount: TGetIncludedElementCountProc;
  ReservedService74: TReservedService74Proc;
  GetSubsystemPath: TGetSubsystemPathProc;
  GetLinearForceState: TGetLinearForceStateProc;
  SetAdditionalVariables: TSetAdditionalVariablesProc;
  SetUserConstraints: TSetUserConstraintsProc;
  GetTFunctionFromFile: TGetTFunctionFromFileProc;

{ Copies all 80 slots of the simulator's table (CommonDataSource) into
  ServicesTable and every named slot into its procedure variable; slots 27,
  72 and 73 have no variable. A slot that the simulator left empty gives
  VXEmptyProc, never nil. Points CommonData at the call-state record.
  Called once, as the last statement of DllInitData. }
procedure InitProcedures;

implementation

function SlotProc(Slot: integer): pointer;
begin
  { "@" of a procedure variable would give the routine, not the slot. }
  Result := PPointer(PByte(@ServicesTable) + Slot * SizeOf(pointer))^;
  if Result = nil then
    Result := @VXEmptyProc;
end;

procedure InitProcedures;
begin
  if CommonDataSource <> nil then
    ServicesTable := CommonDataSource^
  else
    FillChar(ServicesTable, SizeOf(ServicesTable), 0);
  CommonData := UserVars;
  GetCoord := TGetCoordProc(SlotProc(0));
  GetPoint := TGetPointProc(SlotProc(1));
  GetVel := TGetVelProc(SlotProc(2));
  GetAi0 := TGetAi0Proc(SlotProc(3));
  GetLinAngle := TGetLinAngleProc(SlotProc(4));
  GetVelAng := TGetVelAngProc(SlotProc(5));
  PutSymbol := TPutSymbolProc(SlotProc(6));
  GetRelCoord := TGetRelCoordProc(SlotProc(7));
  GetRelVelPoints := TGetRelVelPointsProc(SlotProc(8));
  GetRelAccPoints := TGetRelAccPointsProc(SlotProc(9));
  GetRelVeloc := TGetRelVelocProc(SlotProc(10));
  GetRelAcc := TGetRelAccProc(SlotProc(11));
  GetRelAng := TGetRelAngProc(SlotProc(12));
  GetRelVelAng := TGetRelVelAngProc(SlotProc(13));
  GetRelAccAng := TGetRelAccAngProc(SlotProc(14));
  GetNBodies := TGetNBodiesProc(SlotProc(15));
  GetNCoords := TGetNCoordsProc(SlotProc(16));
  GetNJoints := TGetNJointsProc(SlotProc(17));
  GetJointIndexByName := TGetJointIndexByNameProc(SlotProc(18));
  GetBodyIndexByName := TGetBodyIndexByNameProc(SlotProc(19));
  GetJointNameByIndex := TGetJointNameByIndexProc(SlotProc(20));
  GetBodyNameByIndex := TGetBodyNameByIndexProc(SlotProc(21));
  GetJointCoordIndex := TGetJointCoordIndexProc(SlotProc(22));
  AddForceToBody := TAddForceToBodyProc(SlotProc(23));
  AddMomentToBody := TAddMomentToBodyProc(SlotProc(24));
  AddForceToBodyAtPoint := TAddForceToBodyAtPointProc(SlotProc(25));
  InitJFrc := TInitJFrcProc(SlotProc(26));
  GetJFrc := TGetJFrcProc(SlotProc(28));
  ServiceScaleVector := TServiceScaleVectorProc(SlotProc(29));
  ServiceDot := TServiceDotProc(SlotProc(30));
  ServiceVectorLength := TServiceVectorLengthProc(SlotProc(31));
  MatrixToAxisAngle := TMatrixToAxisAngleProc(SlotProc(32));
  RotationAngles := TRotationAnglesProc(SlotProc(33));
  TransposeMatrix := TTransposeMatrixProc(SlotProc(34));
  AxisAngleToMatrix := TAxisAngleToMatrixProc(SlotProc(35));
  MatrixVectorProduct := TMatrixVectorProductProc(SlotProc(36));
  CrossProduct := TCrossProductProc(SlotProc(37));
  MatrixProduct := TMatrixProductProc(SlotProc(38));
  MatrixProductABt := TMatrixProductABtProc(SlotProc(39));
  MatrixProductAtB := TMatrixProductAtBProc(SlotProc(40));
  MatrixProductAtBt := TMatrixProductAtBtProc(SlotProc(41));
  CreateFrictionForce := TCreateFrictionForceProc(SlotProc(42));
  FrictionForceValue := TFrictionForceValueProc(SlotProc(43));
  GaussJordanSolveMulti := TGaussJordanSolveMultiProc(SlotProc(44));
  GaussJordanSolve := TGaussJordanSolveProc(SlotProc(45));
  GetSubsystemParams := TGetSubsystemParamsProc(SlotProc(46));
  GetElementIndexByName := TGetElementIndexByNameProc(SlotProc(47));
  GetSubElementIndexByName := TGetSubElementIndexByNameProc(SlotProc(48));
  GetSubsystemsByName := TGetSubsystemsByNameProc(SlotProc(49));
  ShowMessageBox := TShowMessageBoxProc(SlotProc(50));
  GetElementCount := TGetElementCountProc(SlotProc(51));
  GetResultVariable := TGetResultVariableProc(SlotProc(52));
  FunctionalServiceCallback := TFunctionalServiceCallbackProc(SlotProc(53));
  StopOptimizationService := TStopOptimizationServiceProc(SlotProc(54));
  FreeServiceMemory := TFreeServiceMemoryProc(SlotProc(55));
  IsLinearlyStable := TIsLinearlyStableProc(SlotProc(56));
  FindStabilityLimit := TFindStabilityLimitProc(SlotProc(57));
  GetContactPatch := TGetContactPatchProc(SlotProc(58));
  RefreshGraphicObject := TRefreshGraphicObjectProc(SlotProc(59));
  SetIdentifierValue := TSetIdentifierValueProc(SlotProc(60));
  GetElementVectors := TGetElementVectorsProc(SlotProc(61));
  GetSubsystemElementCount := TGetSubsystemElementCountProc(SlotProc(62));
  RefreshElement := TRefreshElementProc(SlotProc(63));
  Friction3DForce := TFriction3DForceProc(SlotProc(64));
  GetModelFolder := TGetModelFolderProc(SlotProc(65));
  AddUserVector := TAddUserVectorProc(SlotProc(66));
  SetUserVector := TSetUserVectorProc(SlotProc(67));
  ShowProgressText := TShowProgressTextProc(SlotProc(68));
  HideProgressText := THideProgressTextProc(SlotProc(69));
  GetForceVectors := TGetForceVectorsProc(SlotProc(70));
  GetIncludedElementCount := TGetIncludedElementCountProc(SlotProc(71));
  ReservedService74 := TReservedService74Proc(SlotProc(74));
  GetSubsystemPath := TGetSubsystemPathProc(SlotProc(75));
  GetLinearForceState := TGetLinearForceStateProc(SlotProc(76));
  SetAdditionalVariables := TSetAdditionalVariablesProc(SlotProc(77));
  SetUserConstraints := TSetUserConstraintsProc(SlotProc(78));
  GetTFunctionFromFile := TGetTFunctionFromFileProc(SlotProc(79));
end;

end.
