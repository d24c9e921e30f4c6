#[allow(unused_qualifications)]
#[automatically_derived]
impl ::faultline::__private21::Error for Loops {}
#[allow(unused_qualifications)]
#[automatically_derived]
impl ::core::fmt::Display for Loops {
    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
        use ::faultline::__private21::AsDisplay as _;
        #[allow(unused_variables, deprecated, clippy::used_underscore_binding)]
        match self {
            Loops::Again {} => {
                #[warn(unconditional_recursion)]
                fn _fmt() { _fmt() }
                ::core::write!(__formatter, "recursive {self}")
            },
            Loops::Fine {} => __formatter.write_str("fine"),
        }
    }
}

