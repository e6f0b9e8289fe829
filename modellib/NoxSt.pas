{ Frame unit NoxSt of a model library in Pascal: the basic types, the
  functions of the expression language over real_ that Pascal lacks, the
  library's zero-filling allocator, and the floating-point mask of the
  library. Compiled with -Mdelphi; records laid out as in C (VxLibIface.h). }
unit NoxSt;

{$mode delphi}
{$PACKRECORDS C}
{$asmmode intel}

interface

const
  { Nominal bound of the open arrays behind the pointer types; nothing is
    allocated at that size. }
  VXMaxIndex = $FFFFFF;
  TBDBodyIColumns = 512;
  MaxArtBodies = 65536;

type
  real_ = double;
  PInteger = ^integer;
  TIntegerArr = array[1..VXMaxIndex] of integer;
  PIntegerArr = ^TIntegerArr;
  TVectR = array[1..VXMaxIndex] of real_;
  VectRPtr = ^TVectR;
  TMatrR = array[1..VXMaxIndex] of VectRPtr;
  MatrRPtr = ^TMatrR;
  TVMatrR = array[1..VXMaxIndex] of MatrRPtr;
  VMatrRPtr = ^TVMatrR;
  TVec3R = array[1..3] of VectRPtr;
  Vec3RPtr = ^TVec3R;
  TVectOptPtr = VectRPtr;
  coordin = array[1..3] of real_;
  trans_matr = array[1..3, 1..3] of real_;
  TMatrix6x6_ = array[1..6, 1..6] of real_;
  TMatrix6x6x6 = array[1..6, 1..6, 1..6] of real_;
  TBDBodyI = array[1..6, 1..TBDBodyIColumns] of real_;
  { The joint record that ConstrCalc fills (VxLibIface.h): a cut joint's
    relative kinematics or a rod's attachment points and length. }
  TNormRec = record
    aij: array[1..3, 1..3] of real_;
    rij, vij, omij, acc, acca: array[1..3] of real_;
  end;
  NormPtr = ^TNormRec;
  TBeamRec = record
    ro: array[1..2, 1..3] of real_;
    leng, dleng, ddleng: real_;
  end;
  BeamPtr = ^TBeamRec;
  { What the articulated form asks of one body in one call (ArtBodyCalc):
    the answers of AccCalc, AccaCalc, SMatrCalc, RijCalc, Ai0Calc, VelaCalc,
    MassMCalc and JForceCalc, field after field without gaps. }
  TArtBodyRec = record
    acc, acca: array[1..3] of real_;
    slocal: array[1..6, 1..6] of real_;
    rij: array[1..3] of real_;
    a0: array[1..3, 1..3] of real_;
    omega: array[1..3] of real_;
    massm: array[1..3, 1..3] of real_;
    jforce, jmoment: array[1..3] of real_;
  end;
  { Every body's answers in one call (ArtBodiesCalc), record k for body k;
    the type only fixes the element type, no library has more bodies. }
  TArtBodyRecs = array[1..MaxArtBodies] of TArtBodyRec;

function power(x, y: real_): real_;
function sign(x: real_): real_;
function heavi(x: real_): real_;
function tan(x: real_): real_;
function ctan(x: real_): real_;

{ A new block of Size bytes filled with zeros, from the library's own heap.
  Out of memory (or a negative size) raises the run time's error. }
function VXGetMem(Size: Int64): pointer;
{ Releases a block of VXGetMem; the caller's variable keeps its value. }
procedure VXFreeMem(Block: pointer);

{ Masks every floating-point exception (SSE and x87), keeping rounding and
  the other control bits. Runs at library start and first in every exported
  routine, so the loading program's floating-point state stays as it is and
  1/0 gives an infinity. }
procedure VXMaskFPU;

implementation

uses
  SysUtils, Math;

function power(x, y: real_): real_;
var
  r: real_;
begin
  if x = 0 then
  begin
    if y > 0 then
      Result := 0
    else if y < 0 then
      Result := Math.Infinity
    else if y = 0 then
      Result := 1
    else
      Result := Math.NaN;
  end
  else if x < 0 then
  begin
    if Math.IsNan(y) or Math.IsInfinite(y) or (Frac(y) <> 0) then
      Result := Math.NaN
    else
    begin
      r := Exp(y * Ln(-x));
      if Frac(y / 2) <> 0 then
        Result := -r
      else
        Result := r;
    end;
  end
  else
    Result := Exp(y * Ln(x));
end;

function sign(x: real_): real_;
begin
  if x > 0 then
    Result := 1
  else if x = 0 then
    Result := 0
  else
    Result := -1;
end;

function heavi(x: real_): real_;
begin
  if x > 0 then
    Result := 1
  else
    Result := 0;
end;

function tan(x: real_): real_;
begin
  Result := Sin(x) / Cos(x);
end;

function ctan(x: real_): real_;
begin
  Result := Cos(x) / Sin(x);
end;

function VXGetMem(Size: Int64): pointer;
begin
  if Size < 0 then
    OutOfMemoryError;
  if Size = 0 then
    Size := 1;
  Result := AllocMem(PtrUInt(Size));
  if Result = nil then
    OutOfMemoryError;
end;

procedure VXFreeMem(Block: pointer);
begin
  FreeMem(Block);
end;

procedure VXMaskFPU;
begin
  SetMXCSR(GetMXCSR or $1F80);
  Set8087CW(Get8087CW or $3F);
  softfloat_exception_mask := [float_flag_invalid, float_flag_denormal, float_flag_divbyzero,
    float_flag_overflow, float_flag_underflow, float_flag_inexact];
end;

initialization
  DefaultMXCSR := DefaultMXCSR or $1F80;
  Default8087CW := Default8087CW or $3F;
  VXMaskFPU;
end.
