$ Tarnex graph texts: number=text, one per line.
