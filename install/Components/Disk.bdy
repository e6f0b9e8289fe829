with main; version=30 ;
  type=mbs; eqtype = nonlinear;  autogravity=true; size=1; scene=0; 
with images;
  OBJECT;
    name="Disk";
   CYLINDER;
    material=14540253,16777215,0,0,10,1;
    h=0.05; r1=0.5; r2=0.5;
    npc=24; npl=2;
end;
$ Bodies
with body1; name="Disk"; igrobj=1; 
  m=1; ixx=0.1; iyy=0.1; izz=0.1; 

with end;
