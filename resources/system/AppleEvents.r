# The class library's own Apple events: the model director installs a
# handler for each entry and hands the event number to the model objects.
resource 'aedt' 128 "class library" {
    'core' 'getd' 2008
    'core' 'dsiz' 2009
    'core' 'setd' 2013
}
