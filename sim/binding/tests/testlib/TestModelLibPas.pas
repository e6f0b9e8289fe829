{ A small model library in Pascal for the binding tests: the entries that a
  non-linear model of the composite form needs, built by Free Pascal. It
  counts what the simulator asks of it. }
library TestModelLibPas;

{$mode delphi}

type
  PDouble = ^Double;
  PLongInt = ^LongInt;

var
  Counts: array[0..7] of LongInt;
  LastMessage: LongInt;

function VXVer: LongInt; cdecl;
begin
  Result := 30;
end;

procedure DllInitData(Rec: Pointer); cdecl;
begin
  Inc(Counts[0]);
end;

procedure InPzMem(Count: LongInt); cdecl;
begin
  Counts[1] := Count;
end;

procedure FreePzMem(Count: LongInt); cdecl;
begin
  Counts[2] := Count;
end;

procedure ParCalc(t: Double; isubs: LongInt; p: PDouble); cdecl;
begin
  Inc(Counts[3]);
end;

procedure UserCalc(x, v, a: PDouble; isubs, msg: LongInt; WhatDo: PLongInt); cdecl;
begin
  WhatDo^ := 0;
  LastMessage := msg;
  Inc(Counts[4]);
end;

function CalcBiFrc(code, isubs: LongInt; d1, d2, d3: Double): Double; cdecl;
begin
  Result := code * 10 + isubs;
end;

procedure NothingToDo; cdecl;
begin
end;

function TestCount(i: LongInt): LongInt; cdecl;
begin
  Result := Counts[i];
end;

function TestLastMessage: LongInt; cdecl;
begin
  Result := LastMessage;
end;

exports
  VXVer, DllInitData, InPzMem, FreePzMem, ParCalc, UserCalc, CalcBiFrc, TestCount,
  TestLastMessage,
  NothingToDo name 'SMatrCalc', NothingToDo name 'EqCalc', NothingToDo name 'AllCalc',
  NothingToDo name 'Ai0Calc', NothingToDo name 'CoorCalc', NothingToDo name 'VelaCalc',
  NothingToDo name 'VelCalc', NothingToDo name 'AccaCalc', NothingToDo name 'AccCalc',
  NothingToDo name 'JointPtCalc', NothingToDo name 'JForceCalc', NothingToDo name 'ExtFrcCalc',
  NothingToDo name 'SingleAFrcCalc', NothingToDo name 'UserConCalc',
  NothingToDo name 'ConstrCalc';

begin
end.
