$ Tarnex language table: number=text, one per line.
