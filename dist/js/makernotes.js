// makernotes
