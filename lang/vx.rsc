$ Tarnex language table: number=text, one per line.
529=Line
530=Parametric spline
531=B-spline
532=Arc
533=Spline y(x)
